// The window directory: the windows that programs of this user registered (see window.h),
// found by class and title, and the messages that other processes send or post to them.
//
// Each window lives in "<RuntimeDir>/windows/" as "<id>.win", a record of its class and
// current title, and "<id>.sock", the local socket on which it takes messages. Only this
// user can enter the folder; the window checks the sender's user id and the sender checks
// the window's, so messages travel only between processes of one user. A window whose
// process ended without unregistering is noticed (its socket no longer answers) and removed.
// Ids sort in the order in which the windows were registered.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// Messages, numbered as on Windows.
inline constexpr std::uint32_t kMsgClose = 0x0010;  // WM_CLOSE, posted
inline constexpr std::uint32_t kMsgShowWindow =
    0x0018;  // WM_SHOWWINDOW: the probe, answered by the layer
inline constexpr std::uint32_t kMsgCopyData = 0x004A;  // WM_COPYDATA, sent
inline constexpr std::uint32_t kMsgCommand = 0x0111;   // WM_COMMAND: wParam names the control

struct WindowMessage {
  std::uint32_t message = 0;
  std::uint64_t wParam = 0;  // WM_COPYDATA: the record's dwData
  std::int64_t lParam = 0;
  std::string data;  // WM_COPYDATA: the record's bytes (cbData is their count)
};

// The WM_COPYDATA record of a text: dwData 0 and the text with its terminating zero.
WindowMessage CopyDataMessage(std::string_view text);
// The text of such a record: its bytes up to the first zero.
std::string CopyDataText(const WindowMessage& message);

// What a window handle names: the window's id, its class and its title when found.
struct WindowInfo {
  std::string id;
  std::string className;
  std::string title;
};

// The live registered windows of this user, in registration order.
std::vector<WindowInfo> ListWindows();

// The first window whose class and title equal the given ones (in any letter case for the
// Latin part); an empty class or title matches any.
std::optional<WindowInfo> FindWindow(std::string_view className, std::string_view title);

// True when `title` contains `text`, comparing Latin letters in any case and every other
// character as it is.
bool TitleContains(std::string_view title, std::string_view text);

// How far a sent message got.
enum class Delivery {
  kNone,     // the window never got it
  kWaiting,  // it waits in the window's connection, not yet read (the window may be hung)
  kTaken,    // the window read it (and may still be handling it, or ended while doing so)
};

// Sends the message and waits for the window's answer: up to `timeoutMs`, or until the
// answer comes or the window goes when it is negative. Nothing when there was no answer;
// `delivery` then tells how far the message got. A window of this process, sent to from its
// own thread, handles the message at once.
std::optional<std::int64_t> SendWindowMessage(const WindowInfo& window,
                                              const WindowMessage& message, int timeoutMs = -1,
                                              Delivery* delivery = nullptr);

// Hands the message to the window and returns without waiting for it to be handled.
bool PostWindowMessage(const WindowInfo& window, const WindowMessage& message);

// Sends the probe and waits up to `timeoutMs` for the answer. When none comes, the process
// that holds the window (as the system reports the socket's owner, never a number from the
// record) is ended with SIGKILL, and the call waits up to `settleMs` for it to be gone,
// calling `whileWaiting` about every 50 ms.
enum class ProbeResult { kAnswered, kEnded, kGone, kNotEnded };
ProbeResult ProbeWindow(const WindowInfo& window, int timeoutMs, int settleMs = 3000,
                        const std::function<void()>& whileWaiting = {});

// The folder of the directory ("" when the runtime folder cannot be used), and a window's
// socket (for tests that speak the protocol themselves).
std::string WindowsFolder();
std::string WindowSocketPath(const WindowInfo& window);

}  // namespace win
