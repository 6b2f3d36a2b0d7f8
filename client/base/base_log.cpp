#include "client/base/base_log.h"

// Messages below info level are off until a logging rule turns them on.
Q_LOGGING_CATEGORY(lcBase, "harrowen.base", QtInfoMsg)
