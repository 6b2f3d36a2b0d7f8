// The developer trace of the login, category "harrowen.login": login hosts that were refused
// or answered with an error, and replies that were not accepted, each with its cause. Its
// debug messages are off unless QT_LOGGING_RULES turns them on ("harrowen.login.debug=true",
// or "harrowen.*=true" for the whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLogin)
