// The developer trace of the client's shell, category "harrowen.shell": failures handled
// without a trace of their cause. Its debug messages are off unless QT_LOGGING_RULES turns
// them on ("harrowen.*=true").
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcShell)
