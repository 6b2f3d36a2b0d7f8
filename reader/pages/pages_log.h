// The developer trace of the reader's page sources, category "pagrin.pages": pages that cannot
// be decoded, for which the user sees only a blank page. Its debug messages are off unless
// QT_LOGGING_RULES turns them on ("pagrin.pages.debug=true", or "pagrin.*=true" for the
// whole reader).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPages)
