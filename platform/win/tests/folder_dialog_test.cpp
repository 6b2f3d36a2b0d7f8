// The folder picker answered as a user would (offscreen).
#include "platform/win/folder_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>

#include "tests/support/test_folder.h"

namespace {

// Answers the next folder dialog: enters `folder` and chooses it, or cancels when it is
// empty. (Selecting it in its parent's list would race the list's loading on its own thread.)
void AnswerDialog(const std::string& folder) {
  QTimer::singleShot(50, [folder] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return AnswerDialog(folder);  // not up yet
    if (folder.empty()) return dialog->reject();
    dialog->setDirectory(QString::fromStdString(folder));
    QMetaObject::invokeMethod(dialog, "accept");
  });
}

TEST(FolderDialogTest, GivesTheChosenFolderOrNothing) {
  kxw::test::TempFolder folder;
  const std::filesystem::path chosen = folder / "下载 文件夹";
  std::filesystem::create_directories(chosen);
  AnswerDialog(chosen.string());
  EXPECT_EQ(win::BrowseForFolder("请选择文件夹"), chosen.string());
  AnswerDialog("");
  EXPECT_EQ(win::BrowseForFolder("请选择文件夹"), "");
}

// Cancels the next folder dialog, keeping the folder it shows at first.
void ReadStartFolder(std::string& shown) {
  QTimer::singleShot(50, [&shown] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return ReadStartFolder(shown);
    shown = dialog->directory().absolutePath().toStdString();
    dialog->reject();
  });
}

TEST(FolderDialogTest, StartsInTheFolderItIsAboutElseInTheHomeFolder) {
  kxw::test::TempFolder folder;
  const std::filesystem::path download = folder / "MyData";
  std::filesystem::create_directories(download);
  const std::string home = QDir::homePath().toStdString();
  struct Case {
    std::string start, shown;
  };
  for (const Case& c : {Case{download.string(), download.string()}, Case{"", home},
                        Case{(folder / "gone").string(), home}}) {
    SCOPED_TRACE(c.start);
    std::string shown;
    ReadStartFolder(shown);
    EXPECT_EQ(win::BrowseForFolder("请选择文件夹:", nullptr, c.start), "");
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
