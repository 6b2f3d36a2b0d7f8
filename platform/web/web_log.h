// The developer trace of the embedded web views, category "kxw.web": what a page asked for
// and was refused (a new window that no input of the user asked for) or answered without a
// window (alerts, confirmations, prompts, file choosers, leave-page questions). Its debug
// messages are off unless QT_LOGGING_RULES turns them on ("kxw.web.debug=true").
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWeb)
