// The developer trace of the web page download control, category "kxw.fetchwell": failures
// handled without reaching the user. Its debug messages are off unless QT_LOGGING_RULES turns
// them on ("kxw.fetchwell.debug=true", or "kxw.*=true" for every control and engine).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFetchwell)
