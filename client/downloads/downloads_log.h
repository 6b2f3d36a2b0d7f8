// The developer trace of the client's downloads, category "harrowen.downloads": guide files
// that cannot be opened or resumed and progress reports that cannot be read, each with its
// cause. Its debug messages are off unless QT_LOGGING_RULES turns them on
// ("harrowen.downloads.debug=true", or "harrowen.*=true" for the whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDownloads)
