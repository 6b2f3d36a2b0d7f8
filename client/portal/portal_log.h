// The developer trace of the portal, category "harrowen.portal": channel and ad pages that did
// not arrive (with the browser's error or the service's status and the address), pictures that
// cannot be shown. Its debug messages are off unless QT_LOGGING_RULES turns them on
// ("harrowen.portal.debug=true", or "harrowen.*=true" for the whole client).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPortal)
