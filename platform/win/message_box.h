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

class QWidget;

namespace win {

enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

struct Message {
  std::string title;
  std::string text;
  MessageButtons buttons = MessageButtons::kOk;
  MessageIcon icon = MessageIcon::kNone;
};

// Shows the message (modal, over `parent` when given) and answers the button chosen.
MessageAnswer ShowMessage(const Message& message, QWidget* parent = nullptr);

// Whether messages are answered without a screen (an answerer is set, or KXW_MESSAGE_LOG
// names a file): the program's other questions are then answered with their start values.
bool MessagesAnsweredHeadless();

// Replaces the screen for this process; an empty function brings the screen back.
using MessageAnswerer = std::function<MessageAnswer(const Message&)>;
void SetMessageAnswerer(MessageAnswerer answerer);

}  // namespace win
