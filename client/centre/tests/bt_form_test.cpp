// The download centre window through Qt Test: its grid presents the core's tasks, the
// port-80 option, and the end of the set-up.
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <filesystem>

#include "client/centre/bt_form.h"
#include "client/downloads/tests/downloads_fixture.h"
#include "client/frame/tests/texts_cut.h"
#include "common/profile.h"
#include "install/client_databases.h"
#include "platform/win/message_box.h"
#include "tests/support/message_answerer.h"
#include "tests/support/trace_recorder.h"

namespace harrowen::test {
namespace {

// A centre window set up like the main window's: settings file in the install folder, a
// settings-reload hook that only counts, and the download centre started with an empty engine text
// and a maximum of "3" days.
class BtFormTest : public DownloadsTest {
 protected:
  void SetUp() override {
    DownloadsTest::SetUp();
    // Set before the window is made, since the window and its core are given the set-up at
    // construction.
    setup_.SettingsFile = Install() + "/SysData.dat";
    form_ = std::make_unique<TBT_Form>(setup_, data_, notices_);
    // The hook is required, and the test counts how often the settings would be loaded again.
    form_->SetSettingsSaved([this] { ++settingsLoads_; });
    form_->InitDownloadCentre("", "3");
  }
  void TearDown() override {
    // The window goes first, because its core refers to the fixture's records, notices and data,
    // which must outlive it.
    form_.reset();
    DownloadsTest::TearDown();
  }
  // A cell without an item reads as empty, as the grid's empty last row does.
  QString Cell(int row, int column) {
    const QTableWidgetItem* item = form_->StringGrid1->item(row, column);
    return item ? item->text() : QString();
  }
  std::unique_ptr<TBT_Form> form_;
  int settingsLoads_ = 0;  // the settings loaded again after the centre saved one
};

// The tasks' names, dates and states are shown whole: a column grows to its texts and the
// grid scrolls.
TEST_F(BtFormTest, NoCellOfTheTaskGridIsCutShort) {
  form_->SetupTaskGrid();
  form_->show();
  DownloadCore& core = form_->Core();
  ASSERT_TRUE(core.AddHttpTask(server_.Url("/a.KXW"), "北方周刊第五十期2026-12-13.KXW",
                               DownloadDir(), "", "北方周刊第五十期", "2026-12-13", "BFZK2026",
                               ""));
  ASSERT_TRUE(core.AddHttpTask(server_.Url("/b.KXW"), "南方晨报电子版2026-12-13.KXW", DownloadDir(),
                               "", "南方晨报电子版", "2026-12-13", "NFCB2026", ""));
  ASSERT_EQ(form_->StringGrid1->rowCount(), 3);
  // CellsCutShort names each cell whose text does not fit; an empty joined list means all fit.
  EXPECT_EQ(test::CellsCutShort(*form_).join('|').toStdString(), "");
}

TEST_F(BtFormTest, GridShowsTheTasksNewestFirstAndEndsWithAnEmptyRow) {
  QTableWidget* grid = form_->StringGrid1;
  form_->SetupTaskGrid();
  // Eleven columns, the key in column 8 and the task id in column 9.
  EXPECT_EQ(grid->columnCount(), 11);
  EXPECT_EQ(grid->rowCount(), 1);  // below the header: the empty row
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "作品名称 ");
  EXPECT_EQ(grid->horizontalHeaderItem(10)->text(), "引导文件 ");
  EXPECT_EQ(grid->columnWidth(0), 111);
  EXPECT_EQ(grid->columnWidth(2), 114);
  EXPECT_EQ(grid->columnWidth(7), 64);

  DownloadCore& core = form_->Core();
  ASSERT_TRUE(core.AddHttpTask(server_.Url("/a.KXW"), "报A.KXW", DownloadDir(), "", "报",
                               "2026-12-13", "A", ""));
  ASSERT_TRUE(core.AddHttpTask(server_.Url("/b.KXW"), "报B.KXW", DownloadDir(), "", "报",
                               "2026-12-13", "B", ""));
  ASSERT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(Cell(0, 8), "B");
  // The first task added became H_0 and sits below the newer one.
  EXPECT_EQ(Cell(1, 9), "H_0");
  EXPECT_EQ(Cell(1, 7), "正在下载");
  EXPECT_EQ(Cell(2, 0), "");

  // One report entry: size 2.00M of which 1.00M is done, 50 percent, speed 3.00K/s and state 1.
  core.RunDownInfo("H_0#2.00M*1.00M#50#3.00K/s#1;");
  EXPECT_EQ(Cell(1, 3), "2.00M");
  EXPECT_EQ(Cell(1, 5), "50%");
  // A task asked for again is selected.
  EXPECT_FALSE(core.AddHttpTask("u", "x", DownloadDir(), "", "", "", "A", ""));
  // Row 1 is task A, the one asked for again.
  EXPECT_EQ(grid->currentRow(), 1);
  // Percent 100 makes the row leave the grid, leaving task B and the empty row.
  core.RunDownInfo("H_0#2.00M*2.00M#100#0#5;");
  EXPECT_EQ(grid->rowCount(), 2);
}

TEST_F(BtFormTest, SetUpEndsHiddenCentredAndCaptioned) {
  QWidget main;
  main.setGeometry(100, 100, 281, 556);
  form_->ShowInitPlaceholder(main);
  EXPECT_TRUE(form_->isVisible());
  // The placeholder never reaches the screen, where a window manager would keep it in view.
  EXPECT_FALSE(form_->windowHandle() && form_->windowHandle()->isVisible());
  EXPECT_EQ(form_->windowTitle(), "正在初始化 下载中心_我的刊物......");
  form_->SetupTaskGrid();
  // Waits for Timer2's 50 ms, after which the window hides and takes its size.
  ASSERT_TRUE(RunUntil([this] { return !form_->isVisible(); }));
  EXPECT_EQ(form_->size(), QSize(647, 415));
  EXPECT_EQ(form_->windowTitle(), "下载中心_我的刊物");
  // Shown by the user later, it is on the screen.
  form_->show();
  ASSERT_NE(form_->windowHandle(), nullptr);
  EXPECT_TRUE(form_->windowHandle()->isVisible());
}

TEST_F(BtFormTest, Port80OptionIsSavedUnlessTheSettingsLoadSetsIt) {
  const std::string settings = Install() + "/SysData.dat";
  form_->show();
  // Clicked near the left edge so that the click lands on the box's indicator.
  QTest::mouseClick(form_->CheckBox1, Qt::LeftButton, {},
                    QPoint(5, form_->CheckBox1->height() / 2));
  ASSERT_TRUE(form_->CheckBox1->isChecked());
  // The click wrote ProtHttp as "1" and caused exactly one reload.
  EXPECT_EQ(kxw::ReadProfileString(settings, "登录配置", "ProtHttp", ""), "1");
  EXPECT_EQ(settingsLoads_, 1);
  // A non-zero tag, as the settings load sets it, makes the click neither write nor reload.
  form_->CheckBox1Tag = 100;
  QTest::mouseClick(form_->CheckBox1, Qt::LeftButton, {},
                    QPoint(5, form_->CheckBox1->height() / 2));
  EXPECT_EQ(kxw::ReadProfileString(settings, "登录配置", "ProtHttp", ""), "1");
  EXPECT_EQ(settingsLoads_, 1);

  // A settings file that cannot be written: the user is told, the box keeps the choice and
  // the settings are not loaded again (which would undo it).
  form_->CheckBox1Tag = 0;
  std::filesystem::remove(settings);
  // A folder in place of the file makes the write fail.
  std::filesystem::create_directory(settings);
  std::vector<std::string> messages;
  // Every message is recorded and answered with OK, so no box waits for the user.
  win::test::SetMessageAnswerer([&](const win::Message& m) {
    messages.push_back(m.text);
    return win::MessageAnswer::kOk;
  });
  // Records the centre's debug trace so the cause of the failed write can be checked.
  kxw::test::TraceRecorder trace("harrowen.centre");
  QTest::mouseClick(form_->CheckBox1, Qt::LeftButton, {},
                    QPoint(5, form_->CheckBox1->height() / 2));
  win::test::SetMessageAnswerer({});
  // The message is the fixed head, a line break and the settings file's path.
  EXPECT_EQ(messages, std::vector<std::string>{std::string(kPort80NotWritten) + "\n" + settings});
  EXPECT_TRUE(form_->CheckBox1->isChecked());
  EXPECT_EQ(settingsLoads_, 1);
  EXPECT_TRUE(
      trace.Has({"the port 80 option was not written to", QString::fromStdString(settings)}));
}

TEST_F(BtFormTest, GridMenuActsOnTheCurrentRow) {
  std::vector<std::string> messages;
  win::test::SetMessageAnswerer([&](const win::Message& m) {
    messages.push_back(m.text);
    return win::MessageAnswer::kOk;
  });
  form_->SetupTaskGrid();
  QStringList texts;
  for (const QAction* action : form_->PopupMenu1->actions())
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(texts, QStringList({"打开文件", "开始任务", "停止任务", "删除任务及文件", "-",
                                "打开目录", "-", "全部开始", "全部停止"}));
  // Answers nullptr when the menu has no action with that text.
  auto item = [&](const char* text) {
    for (QAction* action : form_->PopupMenu1->actions())
      if (action->text() == QString::fromUtf8(text)) return action;
    return static_cast<QAction*>(nullptr);
  };
  DownloadCore& core = form_->Core();
  ASSERT_TRUE(core.AddHttpTask(server_.Url("/a.KXW"), "报A.KXW", DownloadDir(), "", "报",
                               "2026-12-13", "A", ""));
  ASSERT_TRUE(core.AddHttpTask(server_.Url("/b.KXW"), "报B.KXW", DownloadDir(), "", "报",
                               "2026-12-13", "B", ""));
  // Row 1 holds task A, the older of the two.
  form_->StringGrid1->setCurrentCell(1, 0);
  item("停止任务")->trigger();
  EXPECT_EQ(Cell(1, 7), "停止");
  EXPECT_EQ(Cell(0, 7), "正在下载");
  // A double click opens the row's file, which is not there yet.
  emit form_->StringGrid1->cellDoubleClicked(0, 0);
  // Only the missing-file message was shown, and no reader was started.
  EXPECT_EQ(messages, std::vector<std::string>{kTaskFileMissing});
  form_->StringGrid1->setCurrentCell(0, 0);
  // Row 0 is task B; after its removal A moves up to row 0.
  item("删除任务及文件")->trigger();
  ASSERT_EQ(form_->StringGrid1->rowCount(), 2);
  EXPECT_EQ(Cell(0, 8), "A");
  // The empty last row: nothing happens.
  form_->StringGrid1->setCurrentCell(1, 0);
  item("删除任务及文件")->trigger();
  EXPECT_EQ(form_->StringGrid1->rowCount(), 2);
  win::test::SetMessageAnswerer({});
}

TEST_F(BtFormTest, LibraryTabLoadsTheShippedTreeAndShowsTodaysIssues) {
  // An empty answer means the library tree file was written.
  ASSERT_EQ(install::WriteLibraryTree(Install()), "");
  ASSERT_TRUE(records_->WriteFileDownload(
      {"http://h/a.KXW", DownloadDir() + "/a.KXW", "报甲", "A", "", "", ""}));
  // Making the library tab current loads its tree and fills its view.
  form_->PageControl1->setCurrentIndex(1);
  LibraryPanel& library = *form_->Library;
  ASSERT_TRUE(library.Tree->currentItem());
  EXPECT_TRUE(library.Tree->currentItem()->text(0).endsWith(QStringLiteral("今天")));
  ASSERT_EQ(library.Rows().size(), 1u);
  EXPECT_EQ(library.Grid->item(0, 0)->text(), QStringLiteral("报甲"));

  // The offline panel hosts a second widget over the same records.
  QWidget panel18;
  LibraryPanel* offline = form_->MakeLibraryPanel(LibraryPanel::Place::kMainWindow, &panel18);
  ASSERT_TRUE(offline->LoadLibraryTree(Install() + "/ReadTree.TXT", true));
  EXPECT_EQ(offline->Tree->currentItem()->text(0), QStringLiteral("查看所有刊物"));
  // The offline panel deletes the issue from the records both panels share.
  offline->DeleteIssue(1);
  form_->PageControl1->setCurrentIndex(0);
  // Leaving the tab and coming back refills the view, which now shows the deletion.
  form_->PageControl1->setCurrentIndex(1);
  EXPECT_TRUE(library.Rows().empty());
}

}  // namespace
}  // namespace harrowen::test
