// The developer trace of the client's links folder, category "harrowen.links": user links panel:
// fetches and saves of the links list that failed, with the cause and the address. Its debug
// messages are off unless QT_LOGGING_RULES turns them on ("harrowen.links.debug=true", or
// "harrowen.*=true" for the whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLinks)
