// Qt's own texts (buttons of message boxes, the print and file dialogs) in Chinese, like the
// rest of the reader's interface, whatever the user's locale.
#pragma once

class QCoreApplication;

namespace pagrin {

// Installs Qt's simplified-Chinese translations from Qt's translations folder into `app`
// (they stay installed for the application's life). False when they are not installed.
bool InstallQtChineseTranslations(QCoreApplication& app);

}  // namespace pagrin
