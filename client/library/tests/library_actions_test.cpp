// The library's views and commands on a real data.mdb: the day nodes and which view a node
// stands for, deleting issues only inside the download folder, and the export with its index
// read back by an import, also from an index crafted to write elsewhere or to bring programs.
#include "client/library/library_actions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/codepage.h"
#include "install/client_databases.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::WriteFile;

TEST(LibraryViews, DayNodesAndViewsOfNodes) {
  using namespace std::chrono;
  const std::vector<std::string> days = DayNodeTexts(year{2026} / December / 13);
  ASSERT_EQ(days.size(), 7u);
  EXPECT_EQ(days[0], "星期一 [2026-12-07]及以前");
  EXPECT_EQ(days[3], "星期四 [2026-12-10]");
  EXPECT_EQ(days[4], "星期五 [2026-12-11]前天");
  EXPECT_EQ(days[5], "星期六 [2026-12-12]昨天");
  EXPECT_EQ(days[6], "星期日 [2026-12-13]今天");
  const struct {
    int image;
    std::string text, parent;
    std::optional<ViewChoice> view;
  } cases[] = {
      {1, "查看所有刊物", "我的刊物", ViewChoice{LibraryView::kAll, {}}},
      {2, days[6], "按日期查看", ViewChoice{LibraryView::kOneDay, "2026-12-13"}},
      {2, days[0], "按日期查看", ViewChoice{LibraryView::kDayAndBefore, "2026-12-07"}},
      {2, "广东省", "按地区查看", ViewChoice{LibraryView::kRegion, "广东"}},
      {1, "按日期查看", "我的刊物", std::nullopt},
      {2, "其他", "别的", std::nullopt},
      {2, "短", "按日期查看", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ViewOfNode(c.image, c.text, c.parent), c.view) << c.text;
}

TEST(LibraryViews, TreeTextDepths) {
  const std::vector<TreeLine> lines =
      ParseTreeText(kxw::ToGbk("根\r\n\t按日期查看\r\n\r\n\t按地区查看\n\t\t\t北京\n"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "根");
  EXPECT_EQ(lines[2].depth, 1);
  EXPECT_EQ(lines[3].depth, 2);  // one below its parent at most
  EXPECT_EQ(lines[3].text, "北京");
}

TEST(LibraryIndex, ValuesWithSeparatorsComeBack) {
  for (const std::string value : {"a;b##c", "100%", "x\r\ny", "%3B", ""})
    EXPECT_EQ(UnescapeIndexValue(EscapeIndexValue(value)), value);
  EXPECT_EQ(EscapeIndexValue("a;b#"), "a%3Bb%23");
}

class LibraryActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(install::CreateDataDb(Path("data.mdb")), "");
    ASSERT_TRUE(data_.Open(Path("data.mdb")));
    for (const char* folder : {"MyData", "TBZZSD", "export", "outside"})
      fs::create_directories(folder_ / folder);
    downloadDir_ = Path("MyData");
    guideFolder_ = Path("TBZZSD");
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  // An issue with its file in `folder` (none when `content` is empty).
  DownloadRecord AddIssue(const std::string& id, const std::string& name, const std::string& folder,
                          const std::string& content, const std::string& date = "2026-12-13") {
    const std::string file = folder + "/" + name + id + ".kxw";
    if (!content.empty()) WriteFile(file, content);
    DownloadRecord record{
        "http://h/" + id + ".KXW", file, date, "s", "e", "完成", name, id, "广东", "1", "0",
        "http://intro/" + id};
    EXPECT_TRUE(records_.InsertRecord(record));
    return record;
  }
  std::vector<DownloadRecord> All() { return *records_.Library(LibraryView::kExport); }

  kxw::test::TempFolder folder_;
  db::Connection data_;
  DownloadRecords records_{data_};
  std::string downloadDir_, guideFolder_;
  std::vector<std::string> removedKeys_;
  LibraryActions actions_{records_, downloadDir_, guideFolder_, [this](const std::string& key) {
                            removedKeys_.push_back(key);
                            return key == "RUNNING";
                          }};
};

TEST_F(LibraryActionsTest, DeletingAnIssueDeletesFilesOnlyInsideTheDownloadFolder) {
  AddIssue("A1", "报", downloadDir_, "inside");
  AddIssue("A2", "报", Path("outside"), "outside");
  AddIssue("A3", "报", downloadDir_, "secure");
  EXPECT_TRUE(
      data_.Execute("UPDATE DownName SET Url_FileName='HTTPS://h/A3.KXW' WHERE BookID='A3'"));
  for (const DownloadRecord& row : All()) EXPECT_TRUE(actions_.DeleteIssue(row));
  EXPECT_TRUE(All().empty());
  EXPECT_FALSE(fs::exists(downloadDir_ + "/报A1.kxw"));
  EXPECT_TRUE(fs::exists(Path("outside") + "/报A2.kxw"));
  // HTTP and HTTPS issues: by BookID.
  EXPECT_EQ(removedKeys_, (std::vector<std::string>{"A1", "A2", "A3"}));
}

TEST_F(LibraryActionsTest, DeletingAViewRemovesTasksFilesAndOnlyItsRows) {
  DownloadRecord running = AddIssue("A1", "报", downloadDir_, "x");
  AddIssue("A2", "报", downloadDir_, "y", "2026-12-01");
  EXPECT_TRUE(data_.Execute("UPDATE DownName SET Url_FileName='RUNNING' WHERE BookID='A1'"));
  EXPECT_TRUE(actions_.DeleteView({LibraryView::kOneDay, "2026-12-13"}));
  ASSERT_EQ(All().size(), 1u);
  EXPECT_EQ(All()[0].BookID, "A2");
  EXPECT_TRUE(fs::exists(downloadDir_ + "/报A1.kxw"));  // its task deletes it, not the library
  EXPECT_TRUE(fs::exists(downloadDir_ + "/报A2.kxw"));
}

TEST_F(LibraryActionsTest, ExportedLibraryImportedIntoAnEmptiedLibraryComesBackWhole) {
  AddIssue("A1", "人民日报", downloadDir_, "first issue");
  AddIssue("B;2", "周#刊", downloadDir_, "second; issue");  // separators in the values
  AddIssue("C3", "晚报", downloadDir_, "");                 // its file is missing
  WriteFile(guideFolder_ + "/t1.KXT", "torrent");
  const std::vector<DownloadRecord> before = All();
  kxw::test::TraceRecorder trace("harrowen.library");
  ASSERT_TRUE(actions_.ExportWithIndex(before, Path("export")).empty());
  EXPECT_TRUE(trace.Has({"not copied:", QString::fromStdString(downloadDir_ + "/晚报C3.kxw")}));
  EXPECT_EQ(ReadFile(Path("export") + "/人民日报A1.kxw"), "first issue");

  ASSERT_TRUE(actions_.DeleteView({LibraryView::kExport, {}}));
  fs::remove(guideFolder_ + "/t1.KXT");
  ASSERT_TRUE(All().empty());
  ASSERT_FALSE(fs::exists(downloadDir_ + "/人民日报A1.kxw"));

  EXPECT_EQ(actions_.Import(Path("export")).added, 3);
  std::vector<DownloadRecord> after = All();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_NE(after[i].ID, before[i].ID);  // new first-column values
    after[i].ID = before[i].ID;
    after[i].ReaderCount = before[i].ReaderCount;
    EXPECT_EQ(after[i].Locat_DownFileName, before[i].Locat_DownFileName);
    EXPECT_EQ(after[i].BookID, before[i].BookID);
    EXPECT_EQ(after[i].BookName, before[i].BookName);
    EXPECT_EQ(after[i].JsBzKwUrl, before[i].JsBzKwUrl);
  }
  EXPECT_EQ(ReadFile(downloadDir_ + "/人民日报A1.kxw"), "first issue");
  EXPECT_EQ(ReadFile(downloadDir_ + "/周#刊B;2.kxw"), "second; issue");
  EXPECT_FALSE(fs::exists(downloadDir_ + "/晚报C3.kxw"));
  EXPECT_EQ(ReadFile(guideFolder_ + "/t1.KXT"), "torrent");
}

TEST_F(LibraryActionsTest, CraftedIndexWritesNothingOutsideTheDownloadFolder) {
  const std::string exportDir = Path("export");
  fs::create_directories(exportDir + "/TBFile");
  WriteFile(exportDir + "/good.kxw", "good");
  fs::permissions(exportDir + "/good.kxw", fs::perms::owner_all | fs::perms::group_exec);
  WriteFile(Path("secret.txt"), "secret");
  WriteFile(exportDir + "/TBFile/t.KXT", "torrent");
  fs::create_symlink(Path("outside"), exportDir + "/TBFile/link.KXT");
  const std::string outside = Path("outside");
  const std::string rows[] = {
      // exported name; Url; Locat; ...: the recorded paths point elsewhere
      "good.kxw;u;" + outside + "/abs.kxw;d;s;e;完成;n;1;r;1;0;j;",
      "good.kxw;u;..\\..\\outside\\back.kxw;d;s;e;完成;n;2;r;1;0;j;",
      "good.kxw;u;" + downloadDir_ + "/../outside/dots.kxw;d;s;e;完成;n;3;r;1;0;j;",
      "../secret.txt;u;" + downloadDir_ + "/stolen.kxw;d;s;e;完成;n;4;r;1;0;j;",
      "good.kxw;u;" + downloadDir_ + "/..;d;s;e;完成;n;5;r;1;0;j;",
      "good.kxw;u;x",  // too few fields
  };
  std::string index;
  for (const std::string& row : rows) index += row + "##";
  WriteFile(exportDir + "/Out.INI", kxw::ToGbk(index));
  fs::create_symlink(outside + "/linked.kxw", downloadDir_ + "/abs.kxw");

  kxw::test::TraceRecorder trace("harrowen.library");
  EXPECT_EQ(actions_.Import(exportDir).added, 5);
  EXPECT_TRUE(trace.Has({QString::fromStdString(exportDir + "/Out.INI"), "with 3 fields"}));
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(ReadFile(downloadDir_ + "/abs.kxw"), "good");
  EXPECT_EQ(ReadFile(downloadDir_ + "/back.kxw"), "good");
  EXPECT_EQ(ReadFile(downloadDir_ + "/dots.kxw"), "good");
  for (const char* name : {"/abs.kxw", "/back.kxw", "/dots.kxw"})  // never a program
    EXPECT_EQ(fs::status(downloadDir_ + name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
  EXPECT_FALSE(fs::exists(downloadDir_ + "/stolen.kxw"));
  EXPECT_EQ(ReadFile(guideFolder_ + "/t.KXT"), "torrent");
  EXPECT_FALSE(fs::exists(guideFolder_ + "/link.KXT"));
  for (const DownloadRecord& row : All())
    EXPECT_TRUE(row.Locat_DownFileName == kNotFile ||
                row.Locat_DownFileName.rfind(downloadDir_ + "/", 0) == 0)
        << row.Locat_DownFileName;
}

TEST_F(LibraryActionsTest, FolderWithoutAnIndexImportsNothing) {
  kxw::test::TraceRecorder trace("harrowen.library");
  EXPECT_EQ(actions_.Import(Path("outside")).added, 0);
  EXPECT_TRUE(All().empty());
  EXPECT_TRUE(trace.Has({QString::fromStdString(Path("outside") + "/Out.INI"), "cannot be read"}));
}

// Importing into a library that holds some of the issues already (the user answered 否 to
// deleting it first): those keep their rows and files, and only the others are added.
TEST_F(LibraryActionsTest, ImportAddsNoIssueTwiceAndKeepsTheFilesItHolds) {
  AddIssue("A1", "晨报", downloadDir_, "exported");
  AddIssue("B2", "晚报", downloadDir_, "second");
  ASSERT_TRUE(actions_.ExportWithIndex(All(), Path("export")).empty());
  ASSERT_TRUE(actions_.DeleteIssue(*records_.FindByBookId("B2")));
  WriteFile(downloadDir_ + "/晨报A1.kxw", "read since");  // the library's own copy

  const ImportResult result = actions_.Import(Path("export"));
  EXPECT_EQ(result.added, 1);
  EXPECT_EQ(result.alreadyHeld, 1);
  EXPECT_TRUE(result.failures.empty());
  EXPECT_EQ(All().size(), 2u);
  EXPECT_EQ(ReadFile(downloadDir_ + "/晨报A1.kxw"), "read since");
  EXPECT_EQ(ReadFile(downloadDir_ + "/晚报B2.kxw"), "second");

  // Again: nothing more.
  EXPECT_EQ(actions_.Import(Path("export")).alreadyHeld, 2);
  EXPECT_EQ(All().size(), 2u);
}

// An imported issue whose file another issue's row lists is not added: the file stays the
// other issue's, and the user is told which issue was left out.
TEST_F(LibraryActionsTest, ImportReplacesNoFileThatAnotherRowLists) {
  AddIssue("A1", "报", downloadDir_, "mine");
  WriteFile(Path("export") + "/x.kxw", "theirs");
  WriteFile(Path("export") + "/Out.INI",
            kxw::ToGbk("x.kxw;u;" + downloadDir_ + "/报A1.kxw;d;s;e;完成;他报;Z9;r;1;0;j;##"));
  const ImportResult result = actions_.Import(Path("export"));
  EXPECT_EQ(result.added, 0);
  EXPECT_EQ(result.failures.issues, std::vector<std::string>{"他报"});
  EXPECT_EQ(ReadFile(downloadDir_ + "/报A1.kxw"), "mine");
  EXPECT_EQ(All().size(), 1u);
}

// Two rows that list one file (a library doubled by an earlier import): deleting one keeps
// the file the other lists; deleting the last deletes it. The same for a view's delete.
TEST_F(LibraryActionsTest, DeletingARowKeepsTheFileAnotherRowLists) {
  for (const bool byView : {false, true}) {
    AddIssue("A1", "报", downloadDir_, "issue", "2026-12-13");
    AddIssue("A1", "报", downloadDir_, "issue", "2026-12-01");
    const std::string file = downloadDir_ + "/报A1.kxw";
    if (byView)
      ASSERT_TRUE(actions_.DeleteView({LibraryView::kOneDay, "2026-12-13"}));
    else
      ASSERT_TRUE(actions_.DeleteIssue(All().front()));
    ASSERT_EQ(All().size(), 1u) << byView;
    EXPECT_TRUE(fs::exists(file)) << byView;
    ASSERT_TRUE(actions_.DeleteIssue(All().front()));
    EXPECT_FALSE(fs::exists(file)) << byView;
  }
}

// An export into a folder that cannot be written names every file it did not write, the
// index and the torrents' folder among them.
TEST_F(LibraryActionsTest, ExportIntoAFolderThatCannotBeWrittenNamesWhatFailed) {
  AddIssue("A1", "报", downloadDir_, "issue");
  AddIssue("C3", "刊", downloadDir_, "");  // not downloaded: skipped, no failure
  WriteFile(Path("plain"), "a file, not a folder");
  const std::string folder = Path("plain") + "/export";
  const TransferFailures withIndex = actions_.ExportWithIndex(All(), folder);
  EXPECT_EQ(withIndex.files, (std::vector<std::string>{folder + "/报A1.kxw", folder + "/Out.INI",
                                                       folder + "/TBFile"}));
  EXPECT_EQ(actions_.ExportFiles(All(), folder).files,
            std::vector<std::string>{folder + "/报A1.KXW"});
  EXPECT_EQ(FailureText("head", withIndex),
            "head\n" + folder + "/报A1.kxw\n" + folder + "/Out.INI\n" + folder + "/TBFile");
}

// A data.mdb whose DownName refuses deletes (a locked or full database): the delete answers
// false and the issue's file stays with its row.
TEST_F(LibraryActionsTest, RowThatCannotBeDeletedKeepsItsFile) {
  AddIssue("A1", "报", downloadDir_, "issue");
  ASSERT_TRUE(data_.Execute(
      "CREATE TRIGGER refuse BEFORE DELETE ON DownName BEGIN SELECT RAISE(ABORT, 'full'); END"));
  EXPECT_FALSE(actions_.DeleteIssue(All().front()));
  EXPECT_FALSE(actions_.DeleteView({LibraryView::kAll, {}}));
  EXPECT_EQ(All().size(), 1u);
  EXPECT_TRUE(fs::exists(downloadDir_ + "/报A1.kxw"));
}

}  // namespace
}  // namespace harrowen
