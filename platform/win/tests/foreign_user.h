// Test help: a process of another user id that reaches a window's socket. Needs root (the
// process keeps only the right to pass folder permissions, as a stranger with access would).
#pragma once

#include <functional>
#include <string>

namespace kxw::test {

inline constexpr unsigned kForeignUid = 65534;  // "nobody"

// True when this test program may start processes under another user id.
bool CanActAsOtherUser();

enum class ForeignSendResult { kAnswered, kRefused, kNoConnection, kSetupFailed };

// Writes `request` to the socket as it is and reads an answer, in this process. With
// `endAfterWriting` the connection says that nothing more will come.
ForeignSendResult SendRaw(const std::string& socketPath, const std::string& request,
                          bool endAfterWriting = false);

// Sends `request` (bytes of the window protocol) to the socket from a child process running
// as kForeignUid and reads the answer. `whileWaiting` runs until the child has ended.
ForeignSendResult SendAsOtherUser(const std::string& socketPath, const std::string& request,
                                  const std::function<void()>& whileWaiting);

}  // namespace kxw::test
