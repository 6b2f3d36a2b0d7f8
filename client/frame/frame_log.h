// The developer trace of the client's frame folder, category "harrowen.frame": main window's frame:
// hot keys that the desktop refused. Its debug messages are off unless QT_LOGGING_RULES turns them
// on ("harrowen.frame.debug=true", or "harrowen.*=true" for the whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFrame)
