// The developer trace of the client's base folder, category "harrowen.base": client's state records
// and install folders: the service state (data.mdb) that cannot be read, with the database's error;
// documents that no program opens and outside programs that are missing.
// Its debug messages are off unless QT_LOGGING_RULES turns them on ("harrowen.base.debug=true", or
// "harrowen.*=true" for the whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBase)
