// The developer trace of the reader's document, category "pagrin.document": files it cannot
// write or prepare without telling the user (the usage log, the temporary folder). Its debug
// messages are off unless QT_LOGGING_RULES turns them on ("pagrin.document.debug=true", or
// "pagrin.*=true" for the whole reader).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDocument)
