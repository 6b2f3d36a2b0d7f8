// The developer trace of the HTTP download engine, category "kxw.httpftp": failures handled
// without reaching the user. Its debug messages are off unless QT_LOGGING_RULES turns them on
// ("kxw.httpftp.debug=true", or "kxw.*=true" for every control and engine).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcHttpFtp)
