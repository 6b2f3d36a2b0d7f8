// The developer trace of the client's account folder, category "harrowen.account": the account
// check: requests that failed (with the service's status or the transfer's error) and replies not
// accepted. Its debug messages are off unless QT_LOGGING_RULES turns them on
// ("harrowen.account.debug=true", or "harrowen.*=true" for the whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAccount)
