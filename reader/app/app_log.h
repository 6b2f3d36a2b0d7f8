// The developer trace of the reader's frame, category "pagrin.app": each path handed to the
// document's open operation ("open <path>"), whether from the command line, a second start or
// the user. Its debug messages are off unless QT_LOGGING_RULES turns them on
// ("pagrin.app.debug=true", or "pagrin.*=true" for the whole reader).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
