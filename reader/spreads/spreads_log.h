// The developer trace of the reader's spread workers, category "pagrin.spreads": runs that
// fail. Its debug messages are off unless QT_LOGGING_RULES turns them on
// ("pagrin.spreads.debug=true", or "pagrin.*=true" for the whole reader).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSpreads)
