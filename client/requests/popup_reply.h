// The reply of the pop-up poll: parts separated by "##$$", part 0 the service's marker, part 1
// the command ("RetuIPAdd", "RetuFirstBut") or a notice's title. Every value is checked before
// it is used: numbers within their range, a notice's address http or https with a host, and no
// line break or control character in a value that is stored.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harrowen {

// The fixed 13-character marker that part 0 of a reply carries.
inline constexpr char kPopupReplyMarker[] = "KXWPOPUREPLY1";

struct PopupNotice {
  std::string title, text, url;  // url empty: the notice opens nothing
};

struct PopupReply {
  // InitStart columns to store (empty when the reply stores nothing).
  std::vector<std::pair<std::string, std::string>> stateValues;
  std::optional<PopupNotice> notice;
};

// The reply's meaning; nothing for a reply without the marker or with a value that fails its
// check (then nothing of it is used). A missing part reads as an empty text. The marker alone
// is the service's answer when it has nothing to say: it stores nothing and shows no notice.
std::optional<PopupReply> ParsePopupReply(const std::string& reply);

}  // namespace harrowen
