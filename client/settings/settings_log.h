// The developer trace of the client's settings folder, category "harrowen.settings": settings
// dialog: settings files that cannot be written, with their path. Its debug messages are off unless
// QT_LOGGING_RULES turns them on ("harrowen.settings.debug=true", or "harrowen.*=true" for the
// whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)
