// The developer trace of the client's centre folder, category "harrowen.centre": download centre's
// window: tasks that could not be added or removed, with the cause. Its debug messages are off
// unless QT_LOGGING_RULES turns them on ("harrowen.centre.debug=true", or "harrowen.*=true" for the
// whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCentre)
