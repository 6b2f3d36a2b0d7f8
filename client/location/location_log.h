// The developer trace of the client's location folder, category "harrowen.location": first run's
// location: a location request that failed (with its status or error) or answered nothing usable,
// so that the dialog starts on 其它. Its debug messages are off unless QT_LOGGING_RULES turns them
// on
// ("harrowen.location.debug=true", or "harrowen.*=true" for the whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLocation)
