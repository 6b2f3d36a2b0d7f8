/*
 * Parses the pop-up poll's reply into state values to store or a notice to show. After trimming,
 * the reply is split at "##$$". Part 1 chooses the shape: "RetuIPAdd" maps parts 2 to 11 onto
 * kAddressColumns in order, "RetuFirstBut" fills two columns, and anything else is a notice. State
 * values are then checked one by one, and a single failure rejects the whole reply.
 */
#include "client/requests/popup_reply.h"

#include <charconv>

#include "client/base/web_address.h"
#include "common/text_ops.h"

namespace harrowen {
namespace {

// This order is the order of parts 2 onward in a "RetuIPAdd" reply.
constexpr const char* kAddressColumns[] = {"Add1",     "Add2",         "Add3",    "Add4",
                                           "Add5",     "Add6",         "MovePos", "IDName",
                                           "FirstBut", "FirstButTimer"};

bool HasControl(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// An integer within [low, high]; the empty text stands for "no value" as the reply allows.
bool InRange(const std::string& text, long long low, long long high) {
  if (text.empty()) return true;
  long long value = 0;
  // The whole text must be consumed: "12a" and " 5" fail, and "-1" is out of range.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

bool ValidStateValue(const std::string& column, const std::string& value) {
  if (HasControl(value) || value.size() > 1000) return false;
  if (column == "MovePos") return InRange(value, 0, 1000000);
  if (column == "FirstBut") return InRange(value, 0, 99);
  // The upper bound of 86400000 equals one day counted in milliseconds.
  if (column == "FirstButTimer") return InRange(value, 0, 86400000);
  return true;
}

}  // namespace

std::optional<PopupReply> ParsePopupReply(const std::string& reply) {
  std::string trimmed = reply;
  const auto first = trimmed.find_first_not_of(" \t\r\n");
  trimmed = first == std::string::npos
                ? std::string()
                : trimmed.substr(first, trimmed.find_last_not_of(" \t\r\n") - first + 1);
  const std::vector<std::string> parts = kxw::SplitText(trimmed, "##$$");
  // A part beyond the end reads as empty, so a short reply still parses.
  auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
  if (part(0) != kPopupReplyMarker) return std::nullopt;
  PopupReply result;
  const std::string command = part(1);
  if (command == "RetuIPAdd") {
    for (size_t i = 0; i < std::size(kAddressColumns); ++i)
      result.stateValues.emplace_back(kAddressColumns[i], part(2 + i));
  } else if (command == "RetuFirstBut") {
    result.stateValues = {{"FirstBut", part(2)}, {"FirstButTimer", part(3)}};
  } else if (command.empty() && part(2).empty() && part(3).empty()) {
    return result;  // the service has nothing to say
  } else {
    PopupNotice notice{command, part(2), part(3)};
    // Notice texts skip ValidStateValue because they are not stored. Only the address is checked,
    // and an empty address is allowed.
    if (!notice.url.empty() && !IsWebAddress(notice.url)) return std::nullopt;
    result.notice = std::move(notice);
    return result;
  }
  for (const auto& [column, value] : result.stateValues)
    if (!ValidStateValue(column, value)) return std::nullopt;
  return result;
}

}  // namespace harrowen
