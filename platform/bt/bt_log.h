// The developer trace of the BitTorrent engine, category "kxw.bt": failures that are handled
// without reaching the user. Its debug messages are off unless QT_LOGGING_RULES turns them
// on ("kxw.bt.debug=true", or "kxw.*=true" for every control and engine).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBt)
