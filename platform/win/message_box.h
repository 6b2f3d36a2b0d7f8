// Messages to the user: one small interface in place of the system's message boxes.
//
// A modal QMessageBox is shown, and traced first (message_log.h). While it shows it is a
// window of the directory (window.h) of class kMessageBoxClass with the message's title, which
// other programs of the user answer as on Windows: WM_COMMAND with a button's id clicks the
// button, WM_CLOSE closes the box as its escape does. Tests answer the boxes as a user would
// (tests/support/message_answerer.h, platform/win/tests/message_box_answers.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/message.h"

class QWidget;

namespace win {

// The window class of a message box while it shows, and its buttons' ids (wParam of
// WM_COMMAND), as on Windows.
inline constexpr char kMessageBoxClass[] = "#32770";
inline constexpr std::uint64_t kIdOk = 1;
inline constexpr std::uint64_t kIdCancel = 2;
inline constexpr std::uint64_t kIdYes = 6;
inline constexpr std::uint64_t kIdNo = 7;

// Shows the message (modal, over `parent` when given) and answers the button chosen.
MessageAnswer ShowMessage(const Message& message, QWidget* parent = nullptr);

// The messages of one window: each is shown over it (over no window when it is null).
class WindowMessages : public MessageView {
 public:
  explicit WindowMessages(QWidget* window) : window_(window) {}
  MessageAnswer ShowMessage(const Message& message) override {
    return win::ShowMessage(message, window_);
  }

 private:
  QWidget* window_;
};

}  // namespace win
