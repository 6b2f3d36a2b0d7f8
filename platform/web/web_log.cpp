/*
 * Defines the kxw.web logging category, with info messages and above on by default.
 */
#include "platform/web/web_log.h"

Q_LOGGING_CATEGORY(lcWeb, "kxw.web", QtInfoMsg)
