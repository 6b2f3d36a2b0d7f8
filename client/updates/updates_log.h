// The developer trace of the updates, category "harrowen.updates": update archives that were
// not fetched, checked or unpacked, each with its cause. Its debug messages are off unless
// QT_LOGGING_RULES turns them on ("harrowen.updates.debug=true", or "harrowen.*=true" for the
// whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUpdates)
