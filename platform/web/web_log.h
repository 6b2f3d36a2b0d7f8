// The developer trace of the web views, category "kxw.web": what a page asked for and was
// refused (a new window that no input of the user asked for). Its debug messages are off
// unless QT_LOGGING_RULES turns them on ("kxw.web.debug=true", or "kxw.*=true" for every
// control and engine).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWeb)
