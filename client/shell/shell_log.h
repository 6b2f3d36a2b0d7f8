// The developer trace of the client's shell, category "harrowen.shell": start-up and exit
// steps that failed, with their cause, and the paths handed over by a second start. Its debug
// messages are off unless QT_LOGGING_RULES turns them on ("harrowen.*=true").
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcShell)
