// Test help: answers the message boxes that this process shows (platform/win/message_box.h)
// as a user would. The box shows and is traced as in the program; the answerer reads its
// message, and the button of its answer is pressed. Without an answerer the boxes wait for the
// user. Boxes of other processes are answered by win::test::MessageBoxAnswers.
#pragma once

#include <functional>

#include "platform/win/message.h"

namespace win::test {

// Answers every box of this process from now on; an empty function leaves them to the user.
using MessageAnswerer = std::function<MessageAnswer(const Message&)>;
void SetMessageAnswerer(MessageAnswerer answerer);

}  // namespace win::test
