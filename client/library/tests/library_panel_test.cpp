// The library's widget in both places: the tree loaded from its file with today's day node,
// the grid filled for the chosen view, the two menus, and deleting a view's issues.
#include "client/library/library_panel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>

#include "client/base/outside_open.h"
#include "client/frame/tests/texts_cut.h"
#include "common/codepage.h"
#include "install/client_databases.h"
#include "platform/win/message_box.h"
#include "tests/support/message_answerer.h"
#include "tests/support/opened_addresses.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder holding a new data.mdb, a GBK tree file and an empty
// MyData download folder. Every message box is recorded in messages_ and answered with answer_,
// which defaults to Yes.
class LibraryPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty result from CreateDataDb is what the assert takes as success.
    ASSERT_EQ(install::CreateDataDb((folder_ / "data.mdb").string()), "");
    ASSERT_TRUE(data_.Open((folder_ / "data.mdb").string()));
    // Tab depth sets nesting: root 我的刊物 has 按日期查看, 按地区查看 (with 广东省 and 北京 under it) and 查看所有刊物.
    // Lines end in CR LF.
    kxw::test::WriteFile(folder_ / "ReadTree.TXT",
                         kxw::ToGbk("我的刊物\r\n\t按日期查看\r\n\t按地区查看\r\n\t\t广东省\r\n"
                                    "\t\t北京\r\n\t查看所有刊物\r\n"));
    downloadDir_ = (folder_ / "MyData").string();
    fs::create_directories(downloadDir_);
    // Tests set answer_ before a command that asks a question, for example No in the import test.
    win::test::SetMessageAnswerer([this](const win::Message& m) {
      messages_.push_back(m.text);
      return answer_;
    });
  }
  // Unhooks the answerer so that no later box calls into this destroyed fixture.
  void TearDown() override { win::test::SetMessageAnswerer({}); }
  void Add(const std::string& id, const std::string& date, const std::string& region) {
    ASSERT_TRUE(records_.InsertRecord({"http://h/" + id, downloadDir_ + "/" + id + ".kxw", date, "",
                                       "", "完成", "报" + id, id, region, "1", "0", ""}));
  }
  // Rows whose cell has no item are skipped, so the result can be shorter than rowCount.
  std::vector<std::string> GridColumn(const LibraryPanel& panel, int column) {
    std::vector<std::string> cells;
    for (int r = 0; r < panel.Grid->rowCount(); ++r)
      if (auto* item = panel.Grid->item(r, column)) cells.push_back(item->text().toStdString());
    return cells;
  }
  QTreeWidgetItem* Node(const LibraryPanel& panel, const QString& text) {
    // Matches by prefix at any depth and returns the first hit. That is how "星期" finds a day node
    // without knowing its date.
    const auto found = panel.Tree->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }

  // Members are built in declaration order: records_ uses data_, and actions_ uses records_ and
  // the two folder strings. guideFolder_ stays empty.
  kxw::test::TempFolder folder_;
  db::Connection data_;
  DownloadRecords records_{data_};
  std::string downloadDir_, guideFolder_;
  LibraryActions actions_{records_, downloadDir_, guideFolder_,
                          [](const std::string&) { return false; }};  // no task runs
  std::vector<std::string> messages_;
  win::MessageAnswer answer_ = win::MessageAnswer::kYes;
};

// Two issues today (regions 广东 and 广东省) and one from 2000 exercise the day nodes, a region view
// and the properties box.
TEST_F(LibraryPanelTest, TreeAndGridOfTheDownloadCentre) {
  const std::string today = TodayText();
  Add("T1", today, "广东");
  Add("T2", today, "广东省");
  Add("O1", "2000-01-01", "北京");
  LibraryPanel panel(LibraryPanel::Place::kDownloadCentre, records_, actions_);
  // With false, loading selects today's day node rather than 查看所有刊物.
  ASSERT_TRUE(panel.LoadLibraryTree((folder_ / "ReadTree.TXT").string(), false));
  ASSERT_TRUE(panel.Tree->currentItem());
  EXPECT_TRUE(panel.Tree->currentItem()->text(0).endsWith(QStringLiteral("今天")));
  // 按日期查看 holds seven day nodes; later tests take child(6) as today.
  EXPECT_EQ(panel.Tree->topLevelItem(0)->child(0)->childCount(), 7);
  EXPECT_EQ(panel.Grid->horizontalHeaderItem(1)->text(), QStringLiteral("所属地区"));
  EXPECT_EQ(panel.Rows().size(), 2u);

  // Only T1 appears: the 广东省 node matches the region 广东 exactly and not T2's 广东省.
  panel.Tree->setCurrentItem(Node(panel, QStringLiteral("广东省")));
  EXPECT_EQ(GridColumn(panel, 1), std::vector<std::string>{"报T1"});  // exactly "广东"

  // The first "星期" match lists only the 2000 issue, none of today's.
  panel.Tree->setCurrentItem(Node(panel, QStringLiteral("星期")));  // the oldest day node
  EXPECT_EQ(GridColumn(panel, 0), std::vector<std::string>{"报O1"});

  panel.Tree->setCurrentItem(Node(panel, QStringLiteral("按地区查看")));  // no view: kept
  EXPECT_EQ(GridColumn(panel, 0), std::vector<std::string>{"报O1"});

  // The file O1.kxw was never written, so the size reads 0.00M. The folder is shown with a
  // trailing "/".
  panel.ShowProperties(1);  // its file is gone: size zero
  ASSERT_EQ(messages_.size(), 1u);
  // As the box shows it: each line at its left edge.
  EXPECT_EQ(messages_[0],
            "作品名称和发布日期：报O1\n\n文件名：O1.kxw\n\n文件大小：0.00M"
            "\n\n所在文件夹：" +
                downloadDir_ + "/");

  QStringList items;
  for (QAction* action : panel.Menu->actions()) items << action->text();
  // The count includes separators. The download centre's menu ends with the import of all issue
  // files.
  EXPECT_EQ(items.size(), 13);
  EXPECT_EQ(items.last(), QStringLiteral("导入全部刊物文件"));
}

// A missing DownName table must surface as one kLibraryQueryError box and an empty grid, not as
// stale rows.
TEST_F(LibraryPanelTest, UnreadableRecordsSayTheQueryFailed) {
  Add("T1", TodayText(), "北京");
  LibraryPanel panel(LibraryPanel::Place::kDownloadCentre, records_, actions_);
  ASSERT_TRUE(panel.LoadLibraryTree((folder_ / "ReadTree.TXT").string(), false));
  // Confirms the box comes from the refill and not from the earlier load.
  EXPECT_TRUE(messages_.empty());
  ASSERT_TRUE(data_.Execute("DROP TABLE DownName"));  // a damaged data.mdb
  panel.Refill();
  EXPECT_EQ(messages_, std::vector<std::string>{kLibraryQueryError});
  EXPECT_TRUE(panel.Rows().empty());
}

// The main window with true starts on 查看所有刊物. Its menu, without separators, has six commands.
TEST_F(LibraryPanelTest, OfflinePanelShowsTheLastViewAndDeletesAll) {
  Add("T1", TodayText(), "广东");
  fs::path file = fs::path(downloadDir_) / "T1.kxw";
  kxw::test::WriteFile(file, "x");
  LibraryPanel panel(LibraryPanel::Place::kMainWindow, records_, actions_);
  ASSERT_TRUE(panel.LoadLibraryTree((folder_ / "ReadTree.TXT").string(), true));
  EXPECT_EQ(panel.Tree->currentItem()->text(0), QStringLiteral("查看所有刊物"));
  EXPECT_EQ(GridColumn(panel, 1), std::vector<std::string>{"报T1"});
  QStringList items;
  for (QAction* action : panel.Menu->actions())
    if (!action->isSeparator()) items << action->text();
  EXPECT_EQ(items, (QStringList{"阅读", "查看介绍 或 重新下载", "删除", "全部删除", "导出刊物文件",
                                "导出所有刊物文件"}));
  // The record has no introduction, so a box says so.
  panel.OpenIntroduction(1);
  // The confirmation is answered Yes by default, so both the record and its file go.
  panel.DeleteAll();
  EXPECT_EQ(messages_, (std::vector<std::string>{"抱歉，本刊物没有介绍！", "您确认全部删除吗？"}));
  EXPECT_TRUE(panel.Rows().empty());
  EXPECT_FALSE(fs::exists(file));
  // Runs on an empty grid; no further box is expected.
  panel.DeleteIssue(1);  // no record: nothing
}

// A title wider than the default column must widen column 1, and column 2 must fit its 下载状态
// header.
TEST_F(LibraryPanelTest, LongTitlesWidenTheNameColumnAndTheStateKeepsItsHeader) {
  Add("人民日报海外版二〇二六年十二月十三日", TodayText(), "北京");
  LibraryPanel panel(LibraryPanel::Place::kDownloadCentre, records_, actions_);
  panel.resize(640, 300);  // the download centre's library beside its tree
  panel.show();
  ASSERT_TRUE(panel.LoadLibraryTree((folder_ / "ReadTree.TXT").string(), true));  // all issues
  const QFontMetrics metrics = panel.Grid->fontMetrics();
  EXPECT_GE(panel.Grid->columnWidth(1), metrics.horizontalAdvance(panel.Grid->item(0, 1)->text()));
  EXPECT_GE(panel.Grid->columnWidth(2), metrics.horizontalAdvance(QStringLiteral("下载状态")));
  // The first column keeps at least 80 pixels beside the widened ones.
  EXPECT_GE(panel.Grid->columnWidth(0), 80);
}

// The day nodes and the long titles of newspapers are shown whole in both places (the tree
// and the grid scroll instead), in every view.
TEST_F(LibraryPanelTest, NoNodeOrCellIsCutShort) {
  // Two titles of different lengths, both today, in two regions.
  Add("南方晨报电子版二〇二六年十二月十三日", TodayText(), "广东");
  Add("北方周刊第五十期", TodayText(), "北京");
  // The main window's narrow offline panel and the download centre, each at its own size.
  const struct {
    LibraryPanel::Place place;
    QSize size;
  } cases[] = {{LibraryPanel::Place::kMainWindow, {275, 480}},  // the offline panel
               {LibraryPanel::Place::kDownloadCentre, {640, 300}}};
  for (const auto& c : cases) {
    LibraryPanel panel(c.place, records_, actions_);
    panel.resize(c.size);
    panel.show();
    ASSERT_TRUE(panel.LoadLibraryTree((folder_ / "ReadTree.TXT").string(), true));
    panel.Tree->expandAll();
    // Beside the grid the tree is wide enough to show its nodes without scrolling.
    if (c.place == LibraryPanel::Place::kDownloadCentre) {
      EXPECT_LE(panel.Tree->columnWidth(0), panel.Tree->viewport()->width());
    }
    for (const QString& view : {QStringLiteral("查看所有刊物"), QStringLiteral("广东省")}) {
      panel.Tree->setCurrentItem(Node(panel, view));
      // Lets the panel finish relaying out before the cells are measured.
      QCoreApplication::processEvents();
      EXPECT_EQ(test::CellsCutShort(panel).join('|').toStdString(), "")
          << panel.size().width() << " " << view.toStdString();
    }
    // Taken by position rather than text, since the day node's text depends on the date.
    panel.Tree->setCurrentItem(panel.Tree->topLevelItem(0)->child(0)->child(6));  // today
    QCoreApplication::processEvents();
    // Both of today's issues are listed, so the cut check covers both titles.
    EXPECT_EQ(GridColumn(panel, 0).size(), 2u);
    EXPECT_EQ(test::CellsCutShort(panel).join('|').toStdString(), "") << panel.size().width();
  }
}

// The grid is filled while the panel has no size, then shown at 275×480.
TEST_F(LibraryPanelTest, ColumnsFollowThePanelLaidOutAfterItWasFilled) {
  // The offline panel is filled as offline mode begins, before the main window lays it out.
  Add("T1", TodayText(), "广东");
  LibraryPanel panel(LibraryPanel::Place::kMainWindow, records_, actions_);
  ASSERT_TRUE(panel.LoadLibraryTree((folder_ / "ReadTree.TXT").string(), true));
  panel.resize(275, 480);  // the narrow main window's width
  panel.show();
  const QFontMetrics metrics = panel.Grid->fontMetrics();
  EXPECT_GE(panel.Grid->columnWidth(2), metrics.horizontalAdvance(QStringLiteral("下载状态")));
  int columns = 0;
  for (int c = 0; c < 3; ++c) columns += panel.Grid->columnWidth(c);
  // The three columns together fill the viewport, ending at most 16 pixels short of its width and
  // never past it.
  EXPECT_GE(columns, panel.Grid->viewport()->width() - 16);
  EXPECT_LE(columns, panel.Grid->viewport()->width());
}

TEST_F(LibraryPanelTest, ExportAndImportFoldersStartWhereTheLastExportWent) {
  Add("T1", TodayText(), "广东");
  kxw::test::WriteFile(fs::path(downloadDir_) / "T1.kxw", "x");
  LibraryPanel panel(LibraryPanel::Place::kDownloadCentre, records_, actions_);
  ASSERT_TRUE(panel.LoadLibraryTree((folder_ / "ReadTree.TXT").string(), false));
  const std::string exportFolder = (folder_ / "export").string();
  fs::create_directories(exportFolder);
  std::vector<std::string> starts;
  // Each picker records the start folder it was given and returns the export folder.
  panel.chooseFolder = [&](const std::string&, const std::string& start) {
    starts.push_back(start);
    return exportFolder;
  };
  panel.chooseSaveFile = [&](const std::string& start) {
    starts.push_back(start);
    return exportFolder + "/one.kxw";
  };
  panel.ExportView();     // first: the picker's own start (the home folder)
  panel.ImportLibrary();  // then where the export went
  // Today's node holds T1, so row 1 has an issue to export.
  panel.Tree->setCurrentItem(panel.Tree->topLevelItem(0)->child(0)->child(6));
  panel.ExportIssue(1);
  // The first picker starts from "", and after one export both the import and the single-issue
  // save start in the export folder.
  EXPECT_EQ(starts, (std::vector<std::string>{"", exportFolder, exportFolder}));
}

TEST_F(LibraryPanelTest, IntroductionOpensOnlyAWebAddressInTheBrowser) {
  // A local program in the guide's introduction field: it would note that it ran.
  const fs::path program = folder_ / "intro.sh";
  // The script would create the file "ran" if it were ever executed.
  kxw::test::WriteFile(program, "#!/bin/sh\ntouch '" + (folder_ / "ran").string() + "'\n");
  // Owner read, write and execute, so the script could run if anything opened it.
  fs::permissions(program, fs::perms::owner_all);
  const struct {
    std::string address;
    std::vector<std::string> opened;
  } cases[] = {
      {"http://news.example/intro?id=1", {"http://news.example/intro?id=1"}},
      {"https://news.example/", {"https://news.example/"}},
      {program.string(), {}},
      {"file://" + program.string(), {}},
  };
  for (const auto& c : cases) {
    // Each case inserts one record whose introduction field holds the case's address.
    ASSERT_TRUE(records_.InsertRecord({"http://h/I", downloadDir_ + "/I.kxw", TodayText(), "", "",
                                       "完成", "报I", "I", "北京", "1", "0", c.address}));
    LibraryPanel panel(LibraryPanel::Place::kMainWindow, records_, actions_);
    ASSERT_TRUE(panel.LoadLibraryTree((folder_ / "ReadTree.TXT").string(), true));
    kxw::test::OpenedAddresses browser;
    panel.OpenIntroduction(1);
    EXPECT_EQ(browser.WaitFor(c.opened.size()), c.opened) << c.address;
    // Clears the record so the next case again has exactly one issue.
    ASSERT_TRUE(actions_.DeleteView({LibraryView::kAll, {}}));
  }
  EXPECT_FALSE(fs::exists(folder_ / "ran"));
  EXPECT_TRUE(messages_.empty());
}

// An export into a folder that cannot be written (a file stands where its parent should be)
// names what it did not write and never says 完成; into a good folder it says 完成.
TEST_F(LibraryPanelTest, ExportsSayDoneOnlyWhenEveryFileWasWritten) {
  using Place = LibraryPanel::Place;
  Add("T1", TodayText(), "广东");
  kxw::test::WriteFile(fs::path(downloadDir_) / "T1.kxw", "x");
  kxw::test::WriteFile(folder_ / "plain", "x");
  const std::string bad = (folder_ / "plain" / "export").string();
  const std::string good = (folder_ / "export").string();
  fs::create_directories(good);
  // The download centre's failure names the issue file and two more files beside it. The main
  // window's names only the issue file, with the extension in upper case.
  const std::string badWithIndex =
      FailureText(kExportFailed, {{bad + "/报T1T1.kxw", bad + "/Out.INI", bad + "/TBFile"}, {}});
  const struct {
    Place place;
    // A pointer to the member command lets one loop run ExportView and ExportLibrary.
    void (LibraryPanel::*command)();
    std::string folder, message;
  } cases[] = {
      {Place::kMainWindow, &LibraryPanel::ExportView, good, kExportDone},
      {Place::kMainWindow, &LibraryPanel::ExportView, bad,
       FailureText(kExportFailed, {{bad + "/报T1T1.KXW"}, {}})},
      {Place::kDownloadCentre, &LibraryPanel::ExportView, good, kExportWithIndexDone},
      {Place::kDownloadCentre, &LibraryPanel::ExportView, bad, badWithIndex},
      {Place::kDownloadCentre, &LibraryPanel::ExportLibrary, bad, badWithIndex},
  };
  for (const auto& c : cases) {
    LibraryPanel panel(c.place, records_, actions_);
    ASSERT_TRUE(panel.LoadLibraryTree((folder_ / "ReadTree.TXT").string(), true));
    panel.chooseFolder = [&](const std::string&, const std::string&) { return c.folder; };
    // Each case expects exactly one box, so earlier boxes are cleared.
    messages_.clear();
    (panel.*c.command)();
    EXPECT_EQ(messages_, std::vector<std::string>{c.message}) << c.folder;
  }

  // One issue saved where it cannot be written.
  LibraryPanel panel(Place::kMainWindow, records_, actions_);
  ASSERT_TRUE(panel.LoadLibraryTree((folder_ / "ReadTree.TXT").string(), true));
  // The save picker returns a path inside the bad folder.
  panel.chooseSaveFile = [&](const std::string&) { return bad + "/报纸1.KXW"; };
  messages_.clear();
  panel.ExportIssue(1);
  EXPECT_EQ(messages_,
            std::vector<std::string>{FailureText(kExportFailed, {{bad + "/报纸1.KXW"}, {}})});
}

// 导入全部刊物文件 answered 否 ("keep the library"): the issues the library holds keep their
// single rows and their files; the import says 完成.
TEST_F(LibraryPanelTest, ImportThatKeepsTheLibraryDoublesNothing) {
  Add("T1", TodayText(), "广东");
  const fs::path file = fs::path(downloadDir_) / "T1.kxw";
  kxw::test::WriteFile(file, "exported");
  const std::string exportFolder = (folder_ / "export").string();
  fs::create_directories(exportFolder);
  LibraryPanel panel(LibraryPanel::Place::kDownloadCentre, records_, actions_);
  ASSERT_TRUE(panel.LoadLibraryTree((folder_ / "ReadTree.TXT").string(), true));
  panel.chooseFolder = [&](const std::string&, const std::string&) { return exportFolder; };
  panel.ExportLibrary();
  kxw::test::WriteFile(file, "read since");

  // 否 answers the question whether to delete everything first.
  answer_ = win::MessageAnswer::kNo;
  messages_.clear();
  panel.ImportLibrary();
  EXPECT_EQ(messages_,
            (std::vector<std::string>{"在导入之前您需要删除现有的全部数据吗？", kImportDone}));
  EXPECT_EQ(panel.Rows().size(), 1u);
  // The file still holds the text written after the export.
  EXPECT_EQ(kxw::test::ReadFile(file), "read since");
}

// 打开所在文件夹 on a desktop that has no program for folders, and on a folder that is gone: the
// user is told, never left without an answer.
TEST_F(LibraryPanelTest, OpeningAFolderThatNothingOpensIsTold) {
  const std::string gone = (folder_ / "gone").string();
  const struct {
    std::string file;
    std::string told;
  } cases[] = {
      {downloadDir_ + "/F.kxw", "没有可以打开该文件夹的程序：" + downloadDir_ + "/"},
      {gone + "/F.kxw", "文件夹不存在：" + gone + "/"},
  };
  // Sends outside-program messages through a window-message object with no window, so that they
  // reach the answerer.
  win::WindowMessages view(nullptr);
  SetOutsideMessages(&view);
  // Keeps a desktop program from opening the folder for the rest of the test.
  kxw::test::NoDesktopBrowser noFileManager;
  for (const auto& c : cases) {
    messages_.clear();
    ASSERT_TRUE(records_.InsertRecord(
        {"http://h/F", c.file, TodayText(), "", "", "完成", "报F", "F", "北京", "1", "0", ""}));
    LibraryPanel panel(LibraryPanel::Place::kMainWindow, records_, actions_);
    ASSERT_TRUE(panel.LoadLibraryTree((folder_ / "ReadTree.TXT").string(), true));
    panel.OpenFolder(1);
    // The message comes later from the event loop, so the test waits for it.
    EXPECT_TRUE(kxw::test::RunUntil([&] { return !messages_.empty(); })) << c.file;
    EXPECT_EQ(messages_, std::vector<std::string>{c.told});
    // Removes the record before the next case inserts its own.
    EXPECT_TRUE(actions_.DeleteView({LibraryView::kAll, {}}));
  }
  // Unhooks the message routing before the view object on the stack goes away.
  SetOutsideMessages(nullptr);
}

}  // namespace
}  // namespace harrowen
