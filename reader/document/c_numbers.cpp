/*
 * Reads and writes numbers without regard to the user's locale. AtoI and AtoF share one step that
 * skips blanks and takes a single sign. AtoI gathers digits in a long long and clamps the result
 * to int. AtoF and FormatFixed6 use std::from_chars and std::to_chars. Any failure gives 0 or
 * "0.000000".
 */
#include "reader/document/c_numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace pagrin {
namespace {

std::string_view SkipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  return text.substr(i);
}

// Skips leading blanks and one sign; true when the sign was "-".
bool TakeSign(std::string_view& text) {
  text = SkipBlanks(text);
  const bool negative = !text.empty() && text[0] == '-';
  // Only one sign is removed; a second one stays in the text and stops the parse.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return negative;
}

}  // namespace

int AtoI(std::string_view text) {
  const bool negative = TakeSign(text);
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Stopping just past INT_MAX+1 keeps the long long from overflowing on any digit count while
    // still letting "-2147483648" negate to INT_MIN exactly; "99999999999" stops at 9999999999 and
    // is clamped to INT_MAX.
    if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) break;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

double AtoF(std::string_view text) {
  const bool negative = TakeSign(text);
  // from_chars accepts a leading '-', so without this "+-5" would read as -5; a second sign gives
  // 0 instead.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) return 0.0;
  double value = 0.0;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // "1e999" fails as out of range and "inf" or "nan" parse but are not finite; both give 0.
  // Trailing text after the number is ignored, so "3.5abc" gives 3.5.
  if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
  return negative ? -value : value;
}

std::string FormatFixed6(double value) {
  // Room for the largest double in fixed form: 309 integer digits plus sign, point and six
  // decimals.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return "0.000000";
  return std::string(buffer, result.ptr);
}

}  // namespace pagrin
