/*
 * Encodes and decodes the fixed binary headers that travel on window sockets and the text records
 * kept beside them. Headers are copied raw from their structs, so both ends rely on one layout and
 * byte order. The static_asserts in the header pin that layout's size. Each path is derived from
 * WindowsFolder on every call, and that call also creates the folder.
 */
#include "platform/win/window_protocol.h"

#include <cstring>

#include "platform/win/user_paths.h"

namespace win::detail {

std::string EncodeRequest(const WindowMessage& message, bool wantsAnswer, bool wantsReceipt) {
  RequestHeader header = {};
  std::memcpy(header.magic, kRequestMagic, sizeof header.magic);
  header.message = message.message;
  header.wParam = message.wParam;
  header.lParam = message.lParam;
  header.flags = (wantsAnswer ? kWantsAnswer : 0) | (wantsReceipt ? kWantsReceipt : 0);
  // The length is the data's byte count; SendWindowMessage and PostWindowMessage refuse data over
  // kMaxData before encoding.
  header.length = static_cast<std::uint32_t>(message.data.size());
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  return bytes + message.data;
}

namespace {

std::string EncodeAnswerHeader(const char (&magic)[4], std::int64_t result) {
  // Zero-initialised, so the reserved field goes out as zero.
  AnswerHeader header = {};
  std::memcpy(header.magic, magic, sizeof header.magic);
  header.result = result;
  return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

}  // namespace

std::string EncodeAnswer(std::int64_t result) { return EncodeAnswerHeader(kAnswerMagic, result); }
std::string EncodeReceipt() { return EncodeAnswerHeader(kReceiptMagic, 0); }

std::optional<RequestHeader> DecodeRequestHeader(const char* bytes) {
  RequestHeader header;
  // The caller must supply at least 32 bytes; ReadFrom waits until that many are buffered.
  std::memcpy(&header, bytes, sizeof header);
  if (std::memcmp(header.magic, kRequestMagic, sizeof header.magic) != 0 ||
      header.length > kMaxData)
    return std::nullopt;
  return header;
}

std::string RecordPath(const std::string& id) { return WindowsFolder() + "/" + id + ".win"; }
std::string SocketPathOf(const std::string& id) { return WindowsFolder() + "/" + id + ".sock"; }

// "class=<class>\n" then "title=<title>" to the end of the file.
std::string EncodeRecord(const WindowInfo& window) {
  std::string className = window.className;
  for (char& c : className)
    if (c == '\n' || c == '\r') c = ' ';
  return "class=" + className + "\ntitle=" + window.title;
}

std::optional<WindowInfo> DecodeRecord(const std::string& id, const std::string& bytes) {
  constexpr std::string_view kClass = "class=";
  constexpr std::string_view kTitle = "\ntitle=";
  // The first "\ntitle=" splits the record, so "class=A\ntitle=B\nC" gives class "A" and title
  // "B\nC".
  const std::size_t titleAt = bytes.find(kTitle);
  // rfind at position 0 tests only whether the bytes start with "class=".
  if (bytes.rfind(kClass, 0) != 0 || titleAt == std::string::npos) return std::nullopt;
  WindowInfo window;
  window.id = id;
  window.className = bytes.substr(kClass.size(), titleAt - kClass.size());
  window.title = bytes.substr(titleAt + kTitle.size());
  return window;
}

}  // namespace win::detail
