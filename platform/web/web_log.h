// The developer trace of the embedded web views (category "kxw.web", off by default): what a
// page asked of the user and how it was answered without asking.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWeb)
