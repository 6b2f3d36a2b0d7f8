#include "platform/win/message_log.h"

// Messages below info level are off until a logging rule turns them on.
Q_LOGGING_CATEGORY(lcMessages, "kxw.messages", QtInfoMsg)
