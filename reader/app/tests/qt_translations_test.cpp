#include "reader/app/qt_translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QFileInfo>

namespace {

TEST(QtTranslations, QtsOwnButtonsAndDialogsSpeakChinese) {
  // The catalogue that the set-up script installs (qt6-translations-l10n).
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/qtbase_zh_CN.qm"))) << folder.toStdString();

  int argc = 1;
  char name[] = "qt_translations_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  ASSERT_TRUE(pagrin::InstallQtChineseTranslations(app));
  // The texts of message-box buttons and of the print dialog.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
  EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("打印"));
}

}  // namespace
