// Qt's own texts in Chinese once the translations are installed: the buttons of the message
// boxes and the folder dialog.
#include "platform/win/qt_translations.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>

#include "platform/win/folder_dialog.h"
#include "platform/win/message_box.h"
#include "platform/win/tests/modal_dialogs.h"
#include "tests/support/qt_application.h"

namespace {

TEST(QtTranslations, QtsOwnButtonsAndDialogsSpeakChinese) {
  // The catalogue that the set-up script installs (qt6-translations-l10n).
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/qtbase_zh_CN.qm")))
      << folder.toStdString();
  ASSERT_TRUE(win::InstallQtChineseTranslations(kxw::test::Application()));
  EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("打印"));

  struct Case {
    win::MessageButtons buttons;
    QStringList texts;
  };
  for (const Case& c :
       {Case{win::MessageButtons::kOk, {"确定"}}, Case{win::MessageButtons::kYesNo, {"是", "否"}},
        Case{win::MessageButtons::kOkCancel, {"确定", "取消"}}}) {
    QStringList texts;
    win::test::ReadNextModalDialog(texts);
    win::ShowMessage({"提示", "请问是否退出系统？", c.buttons, win::MessageIcon::kInformation});
    for (const QString& text : c.texts)
      EXPECT_TRUE(texts.contains(text)) << texts.join('|').toStdString();
  }

  // The folder dialog: no English word of Qt's own (the file names shown are the user's).
  QStringList texts;
  win::test::ReadNextModalDialog(texts);
  win::BrowseForFolder("请选择文件夹:");
  ASSERT_FALSE(texts.isEmpty());
  const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
  for (const QString& text : texts) EXPECT_FALSE(text.contains(english)) << text.toStdString();
}

}  // namespace
