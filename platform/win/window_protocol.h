// The bytes that travel on a window's socket; used by the directory and by the windows.
// One connection carries one message: a request header and its data; a sent message is
// answered by an answer header, a posted one is not. A sender that asks for it gets a receipt
// (an answer header with the receipt's magic) as soon as the window has read the request,
// before the window handles it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win/window_directory.h"

namespace win::detail {

inline constexpr char kRequestMagic[4] = {'K', 'X', 'W', 'M'};
inline constexpr char kAnswerMagic[4] = {'K', 'X', 'W', 'A'};
inline constexpr char kReceiptMagic[4] = {'K', 'X', 'W', 'R'};
inline constexpr std::uint32_t kWantsAnswer = 1;
inline constexpr std::uint32_t kWantsReceipt = 2;
inline constexpr std::uint32_t kMaxData = 1u << 20;

struct RequestHeader {
  char magic[4];
  std::uint32_t message;
  std::uint64_t wParam;
  std::int64_t lParam;
  std::uint32_t flags;
  std::uint32_t length;
};
static_assert(sizeof(RequestHeader) == 32);

struct AnswerHeader {
  char magic[4];
  std::uint32_t reserved;
  std::int64_t result;
};
static_assert(sizeof(AnswerHeader) == 16);

std::string EncodeRequest(const WindowMessage& message, bool wantsAnswer,
                          bool wantsReceipt = false);
std::string EncodeAnswer(std::int64_t result);
std::string EncodeReceipt();
// Reads a request header; nothing when it is not one or announces too much data.
std::optional<RequestHeader> DecodeRequestHeader(const char* bytes);

// Record files.
std::string RecordPath(const std::string& id);
std::string SocketPathOf(const std::string& id);
std::string EncodeRecord(const WindowInfo& window);
std::optional<WindowInfo> DecodeRecord(const std::string& id, const std::string& bytes);

// A window of this process handles a message sent from its own thread at once (an answer
// through its socket would never come); nothing when `id` is no such window.
std::optional<std::int64_t> DispatchLocally(const std::string& id, const WindowMessage& message);

}  // namespace win::detail
