// The developer trace of the new-issue watcher, category "harrowen.watcher": checks that ended
// early and guide files that were not fetched, each with its cause. Its debug messages are off
// unless QT_LOGGING_RULES turns them on ("harrowen.watcher.debug=true", or "harrowen.*=true"
// for the whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWatcher)
