// Qt's own texts (buttons of message boxes, the file, folder and print dialogs) in Chinese,
// like the rest of the programs' interface, whatever the user's locale.
#pragma once

class QCoreApplication;

namespace win {

// Installs Qt's simplified-Chinese translations from Qt's translations folder into `app`
// (they stay installed for the application's life), and makes simplified Chinese the default
// locale. False when the translations are not installed.
bool InstallQtChineseTranslations(QCoreApplication& app);

}  // namespace win
