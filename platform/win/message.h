// A message to the user and the interface through which code without widgets has it shown:
// the window that shows that code implements MessageView (message_box.h has the one over a
// window), so the code itself links no widget library.
#pragma once

#include <string>

namespace win {

// Enter presses the first button, but for kYesNoDefaultNo (是 and 否, Enter presses 否).
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kYesNoDefaultNo };
enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

struct Message {
  std::string title;
  std::string text;
  MessageButtons buttons = MessageButtons::kOk;
  MessageIcon icon = MessageIcon::kNone;
};

class MessageView {
 public:
  virtual ~MessageView() = default;
  // Shows the message and answers the button chosen; it may run the event loop meanwhile.
  virtual MessageAnswer ShowMessage(const Message& message) = 0;
};

}  // namespace win
