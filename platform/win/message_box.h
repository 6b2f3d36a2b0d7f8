// Messages to the user: one small interface in place of the system's message boxes, so that
// tests can answer them without a screen.
//
// By default a modal QMessageBox is shown. A test program answers them itself with
// SetMessageAnswerer; a test that runs whole programs sets KXW_MESSAGE_LOG to a file, and each
// message is then appended to that file as one line "title<TAB>text" (newlines in the text
// written as "\n") and answered with its first button, without showing anything.
#pragma once

#include <functional>
#include <string>

#include "platform/win/message.h"

class QWidget;

namespace win {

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

// Whether messages are answered without a screen (an answerer is set, or KXW_MESSAGE_LOG
// names a file): the program's other questions are then answered with their start values.
bool MessagesAnsweredHeadless();

// Replaces the screen for this process; an empty function brings the screen back.
using MessageAnswerer = std::function<MessageAnswer(const Message&)>;
void SetMessageAnswerer(MessageAnswerer answerer);

}  // namespace win
