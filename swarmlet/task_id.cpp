#include "swarmlet/task_id.h"

#include <limits>

#include "common/text_ops.h"

namespace swarmlet {

namespace {

// The leading number of `text` as atoi reads it, kept within the range of long long.
long long LeadingNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  constexpr long long kLimit = std::numeric_limits<long long>::max() / 10 - 9;
  long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (value < kLimit) value = value * 10 + (text[at] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

TaskRef ParseTaskId(std::string_view id) {
  const auto parts = kxw::SplitText(id, "_", 100);
  TaskRef ref;
  ref.bt = !parts.empty() && parts[0] == "B";
  ref.slot = parts.size() > 1 ? LeadingNumber(parts[1]) : 0;
  return ref;
}

}  // namespace swarmlet
