// The developer trace of the client's requests folder, category "harrowen.requests": file functions
// of the service requests: files that cannot be written, with their path. Its debug messages are
// off unless QT_LOGGING_RULES turns them on ("harrowen.requests.debug=true", or "harrowen.*=true"
// for the whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRequests)
