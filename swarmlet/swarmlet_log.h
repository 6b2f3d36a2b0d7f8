// The developer trace of the download control, category "kxw.swarmlet": failures that are handled
// without reaching the user. Its debug messages are off unless QT_LOGGING_RULES turns them
// on ("kxw.swarmlet.debug=true", or "kxw.*=true" for every control and engine).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSwarmlet)
