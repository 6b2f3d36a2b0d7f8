// Qt's own texts in Chinese once the translations are installed: the buttons of the message
// boxes and the folder dialog.
#include "platform/win/qt_translations.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTreeView>

#include <filesystem>

#include "platform/win/folder_dialog.h"
#include "platform/win/message_box.h"
#include "platform/win/tests/modal_dialogs.h"
#include "tests/fixtures/pump_until.h"
#include "tests/support/qt_application.h"
#include "tests/support/test_folder.h"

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

// The folder dialog's list of folders: Qt words its type and date columns by the system's
// locale ("Folder", "14 Dec 2026 13:05:28"), which the programs show in Chinese.
TEST(QtTranslations, TheFolderDialogListsFoldersInChinese) {
  ASSERT_TRUE(win::InstallQtChineseTranslations(kxw::test::Application()));
  kxw::test::TempFolder folder;
  std::filesystem::create_directories(folder / "往期");
  QStringList cells, cut;
  win::test::WithNextModalDialog([&cells, &cut](QDialog& dialog) {
    const auto views = dialog.findChildren<QTreeView*>();
    for (const QTreeView* view : views) {
      if (!view->isVisible()) continue;
      kxw::test::PumpUntil([&] { return view->model()->rowCount(view->rootIndex()) > 0; });
      const QModelIndex root = view->rootIndex();
      for (int r = 0; r < view->model()->rowCount(root); ++r)
        for (int c = 0; c < view->model()->columnCount(root); ++c)
          if (!view->isColumnHidden(c)) {
            const QModelIndex cell = view->model()->index(r, c, root);
            cells << cell.data().toString();
            // Each cell's text fits its column.
            if (view->fontMetrics().horizontalAdvance(cell.data().toString()) >
                view->visualRect(cell).width())
              cut << cell.data().toString();
          }
    }
    dialog.reject();
  });
  win::BrowseForFolder("请选择文件夹:", nullptr, folder.path().string());
  ASSERT_TRUE(cells.contains(QStringLiteral("往期"))) << cells.join('|').toStdString();
  EXPECT_TRUE(cells.contains(QStringLiteral("文件夹"))) << cells.join('|').toStdString();
  const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
  for (const QString& cell : cells) EXPECT_FALSE(cell.contains(english)) << cell.toStdString();
  EXPECT_EQ(cut.join('|').toStdString(), "");
}

}  // namespace
