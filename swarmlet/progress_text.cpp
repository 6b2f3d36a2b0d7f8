/*
 * Writes the numeric fields of the progress entries with std::to_chars, so digits never follow the
 * host's locale. Byte counts are scaled by 1024 into a unit, percentages are truncated toward zero
 * and clamped to int's range, and whole entries are joined by "#" behind their prefixes.
 */
#include "swarmlet/progress_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "common/exception_text.h"
#include "swarmlet/swarmlet_log.h"

namespace swarmlet {

namespace {

// The value as "%.*g" writes it in the C locale.
std::string GeneralFormat(float value, int precision) {
  char buffer[64];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
  return std::string(buffer, result.ptr);
}

// Clamps at int's maximum before the cast, so a huge ratio never overflows the conversion; zero,
// negatives and NaN give 0.
long ToPercent(double value) {
  if (!(value > 0)) return 0;  // also NaN
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<long>(value);
}

}  // namespace

std::string FormatByteSize(std::int64_t count) {
  if (count == -1) return "?";
  static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
  double value = static_cast<double>(count);
  int unit = 0;
  // For example, 20,000,000 becomes 19,531.25 after one division and 19.07 after two, written
  // "19.1 MB".
  while (value > 9999) {
    value /= 1024;
    ++unit;
  }
  const float shown = static_cast<float>(value);
  // With three digits, 1024 would print as "1.02e+03"; four keep it "1024".
  const int precision = shown > 999 ? 4 : 3;
  return GeneralFormat(shown, precision) + " " + (unit < 4 ? kUnits[unit] : "?");
}

long BtPercent(std::int64_t downloaded, std::int64_t total) {
  if (total == 0) return 0;
  const double done = static_cast<double>(static_cast<std::uint64_t>(downloaded));
  const double whole = static_cast<double>(static_cast<std::uint64_t>(total));
  return ToPercent(done / whole * 100);
}

long TruncatePercent(double percent) {
  if (std::isnan(percent)) return 0;
  // Truncated on its magnitude, so -2.7 gives -2 rather than -3.
  if (percent < 0) return -ToPercent(-percent);
  return ToPercent(percent);
}

std::string BtEntry(const BtProgress& p) {
  return "B_" + std::to_string(p.slot) + "#" + FormatByteSize(p.downloaded) + "#" +
         std::to_string(p.percent) + "#" + FormatByteSize(p.speed) + "/s#" +
         std::to_string(p.state);
}

std::string HttpEntry(const HttpProgress& p) {
  return "H_" + std::to_string(p.slot) + "#" + FormatByteSize(p.file_size) + "*" +
         FormatByteSize(p.downloaded) + "#" + std::to_string(p.percent) + "#" +
         FormatByteSize(p.speed) + "/s#" + std::to_string(p.state);
}

void AppendEntry(std::string& text, const std::function<std::string()>& build) {
  try {
    // Built in full before the text changes, so a throw adds no partial entry.
    std::string entry = build();
    text += entry;
    text += ';';
  } catch (...) {
    // The row is left out of this report; the next tick tries it again.
    qCDebug(lcSwarmlet) << "a progress row was left out:" << kxw::CurrentExceptionText().c_str();
  }
}

}  // namespace swarmlet
