// The developer trace of the messages shown to the user, category "kxw.messages": each message
// box's title and text, one line "title<TAB>text" (newlines in the text written as "\n"),
// before it shows. Its debug messages are off unless QT_LOGGING_RULES turns them on
// ("kxw.messages.debug=true"). Messages never carry a password.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMessages)
