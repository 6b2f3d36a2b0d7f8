// The developer trace of the client's notices, category "harrowen.notices": every notice
// queued, notices that were not shown and click targets that were not opened. Its debug messages
// are off unless QT_LOGGING_RULES turns them on ("harrowen.*=true").
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcNotices)
