// The developer trace of the library, category "harrowen.library": issue files that could not
// be copied or deleted and records of an import that were skipped, each with its cause. Its
// debug messages are off unless QT_LOGGING_RULES turns them on ("harrowen.library.debug=true",
// or "harrowen.*=true" for the whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLibrary)
