#include "reader/app/app_log.h"

// Messages below info level are off until a logging rule turns them on.
Q_LOGGING_CATEGORY(lcApp, "pagrin.app", QtInfoMsg)
