#include "platform/win/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace win {

bool InstallQtChineseTranslations(QCoreApplication& app) {
  // What Qt words by the default locale (dates, the browser engine's language) is Chinese too.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  // "qt" is the catalogue of every Qt module's texts; it loads the module files it names.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace win
