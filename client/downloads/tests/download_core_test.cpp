// The download centre's core with a real Swarmlet control: adding HTTP tasks, the progress
// report (rows, finishing, notices, the stop-all after a start-up that resumed tasks).
#include <QSignalSpy>

#include <filesystem>

#include "client/downloads/tests/downloads_fixture.h"

namespace harrowen::test {
namespace {

namespace fs = std::filesystem;

class DownloadCoreTest : public DownloadsTest {
 protected:
  // An HTTP task of issue `id` with its record, guide copy and state file.
  void Add(const std::string& id) {
    const std::string name = "报" + id;
    const RecordRequest request{"u", DownloadDir() + "/" + name + ".KXW", name, id, "", "", ""};
    ASSERT_TRUE(records_->WriteFileDownload(request));
    kxw::test::WriteFile(Guide(id), "guide");
    kxw::test::WriteFile(State(id), "state");
    ASSERT_TRUE(core_->AddHttpTask(server_.Url("/none/" + id + ".KXW"), name + ".KXW",
                                   DownloadDir(), State(id), "报" + id, "2026-12-13", id,
                                   Guide(id)));
  }
  std::string Guide(const std::string& id) { return Install() + "/TBZZSD/" + id + "_g.KXG"; }
  std::string State(const std::string& id) { return Install() + "/TBINI/报" + id + ".sta"; }
  const TaskRow* RowOf(const std::string& key) {
    for (const TaskRow& row : core_->Rows())
      if (row[kColKey] == key) return &row;
    return nullptr;
  }
};

TEST_F(DownloadCoreTest, AddedTaskIsTheNewestRowWithItsStartTexts) {
  StartCentre(0);
  Add("A");
  Add("B");
  ASSERT_EQ(core_->Rows().size(), 2u);
  EXPECT_EQ(core_->Rows()[0][kColKey], "B");
  const TaskRow expected{"报A", "2026-12-13", "报A.KXW", "",    "0",       "0%",
                         "0",   "正在下载",   "A",       "H_0", Guide("A")};
  EXPECT_EQ(core_->Rows()[1], expected);
  // Until the counter passes 2, no start notice and no reader start.
  EXPECT_TRUE(notices_.notices.empty());
  EXPECT_TRUE(readerStarts_.empty());

  QSignalSpy selected(core_.get(), &DownloadCore::rowSelected);
  EXPECT_FALSE(core_->AddHttpTask("u", "x", DownloadDir(), "", "", "", "A", ""));
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0][0].toInt(), 1);
  EXPECT_EQ(core_->Rows().size(), 2u);
}

TEST_F(DownloadCoreTest, StartNoticeAndReaderOnceTheCounterPassesTwo) {
  StartCentre(3);
  Add("A");
  ASSERT_EQ(notices_.notices.size(), 1u);
  EXPECT_EQ(notices_.notices[0],
            (Notice{kNoticeStartTitle, "开始下载:             \n\r\n\r报A 2026-12-13", ""}));
  EXPECT_EQ(readerStarts_, std::vector<std::string>{DownloadDir() + "/报A.KXW"});
}

// A task whose server has no file (404) turns 失败: the reader started on its document is
// told of it once, so that it does not wait for the document for ever.
TEST_F(DownloadCoreTest, TaskThatFailsNamesItsDocumentOnce) {
  StartCentre(3);
  Add("A");
  ASSERT_EQ(readerStarts_, std::vector<std::string>{DownloadDir() + "/报A.KXW"});
  for (const char* report : {"H_0#0*0#0#0B/s#1;", "H_0#0*0#0#0B/s#0;", "H_0#0*0#0#0B/s#0;"})
    core_->RunDownInfo(report);
  EXPECT_EQ(RowOf("A")->at(kColState), kStateFailed);
  EXPECT_EQ(failedTasks_, (std::vector<std::pair<std::string, std::string>>{
                              {DownloadDir() + "/报A.KXW", "报A 2026-12-13"}}));
}

TEST_F(DownloadCoreTest, ReportFillsRowsAndFinishesTasks) {
  StartCentre(1000);
  Add("1");
  Add("10");
  core_->RunDownInfo("H_0#1.00M*512.00K#50#10.00K/s#1;H_1#2.00M*2.00M#100#0B/s#1;");
  ASSERT_EQ(core_->Rows().size(), 1u);
  const TaskRow& running = core_->Rows()[0];
  EXPECT_EQ(running[kColSize], "1.00M");
  EXPECT_EQ(running[kColDone], "512.00K");
  EXPECT_EQ(running[kColPercent], "50%");
  EXPECT_EQ(running[kColSpeed], "10.00K/s");
  EXPECT_EQ(running[kColState], "正在下载");

  // The finished task: recorded, moved to the finished list, guide copy and state file gone.
  ASSERT_EQ(core_->FinishedList().size(), 1u);
  EXPECT_EQ(core_->FinishedList()[0][kColKey], "10");
  EXPECT_EQ(records_->FindByBookId("10")->DownStart, kDownFinished);
  EXPECT_EQ(records_->FindByBookId("1")->DownStart, kDownUnfinished);
  EXPECT_FALSE(fs::exists(Guide("10")));
  EXPECT_FALSE(fs::exists(State("10")));
  EXPECT_TRUE(fs::exists(Guide("1")));
  EXPECT_TRUE(fs::exists(State("1")));
  EXPECT_EQ(
      notices_.Done(),
      (std::vector<Notice>{{kNoticeDoneTitle, "报10下载完成\n\r", DownloadDir() + "/报10.KXW"}}));

  // The finished list is matched by the exact key.
  EXPECT_FALSE(core_->AddHttpTask("u", "x", DownloadDir(), "", "", "", "10", ""));
  Add("100");
  Add("0");
  EXPECT_EQ(core_->Rows().size(), 3u);
  core_->RunDownInfo("H_0#1.00M*1.00M#100#0B/s#5;");
  EXPECT_TRUE(core_->IsFinishedKey("1"));
  Add("1%");
}

TEST_F(DownloadCoreTest, TwoTasksFinishingInOneReportGiveOneNotice) {
  StartCentre(1000);
  Add("A");
  Add("B");
  core_->RunDownInfo("H_0#1*1#100#0#5;H_1#1*1#99#0#5;");
  EXPECT_TRUE(core_->Rows().empty());
  EXPECT_EQ(notices_.Done(),
            (std::vector<Notice>{
                {kNoticeDoneTitle, "报B下载完成\n\r报A下载完成\n\r", DownloadDir() + "/报A.KXW"}}));
}

TEST_F(DownloadCoreTest, HttpStateWords) {
  StartCentre(1000);
  Add("A");
  const std::pair<const char*, const char*> cases[] = {
      {"0", "失败"}, {"1", "正在下载"}, {"2", "暂停"}, {"3", "停止"}, {"4", "失败"},
      {"6", "未知"}, {"8", "未知"},     {"x", "未知"}, {"", "未知"},  {"-1", "未知"}};
  for (const auto& [state, word] : cases) {
    core_->RunDownInfo(std::string("H_0#5*1#20#0#") + state + ";");
    ASSERT_EQ(core_->Rows().size(), 1u) << state;
    EXPECT_EQ(core_->Rows()[0][kColState], word) << state;
  }
  EXPECT_EQ(BtStateWord(6), std::string("完成"));
  EXPECT_EQ(BtStateWord(-1), std::string("未知"));
  // Entries without a row, with too few fields, or after the last ";" are skipped.
  core_->RunDownInfo("H_9#1*1#100#0#5;H_0#1*1#100;;H_0#1*1#100#0#5");
  EXPECT_EQ(core_->Rows().size(), 1u);
}

TEST_F(DownloadCoreTest, ReportCounterRules) {
  StartCentre(0);
  Add("A");
  Add("K");
  // An empty report is counted up to 6 and ignored from then on.
  for (int i = 0; i < 2; ++i) core_->RunDownInfo("");
  EXPECT_EQ(core_->ReportCounter, 2);
  // Nothing finished before the counter passes 2 gives a notice; the third report stops all.
  core_->RunDownInfo("H_1#1*1#100#0#5;");
  EXPECT_TRUE(notices_.notices.empty());
  EXPECT_EQ(core_->ReportCounter, 3);
  ASSERT_EQ(core_->Rows().size(), 1u);
  EXPECT_EQ(core_->Rows()[0][kColState], "停止");
  for (int i = 0; i < 3; ++i) core_->RunDownInfo(" ");
  EXPECT_EQ(core_->ReportCounter, 6);
  core_->RunDownInfo("");
  EXPECT_EQ(core_->ReportCounter, 6);
  core_->ReportCounter = 30000;
  core_->RunDownInfo("H_0#1*0#0#0#1;");
  EXPECT_EQ(core_->ReportCounter, 1000);
}

TEST_F(DownloadCoreTest, StartAutoDownKeepsResumedTasksRunningAndKnownKeysGiveNoNotice) {
  resumption_ = [this] {
    Add("R");
    return 1;
  };
  setup_.StartAutoDown = true;
  StartCentre(0);
  EXPECT_TRUE(core_->IsKnownKey("R"));
  EXPECT_EQ(core_->ReportCounter, 0);
  for (int i = 0; i < 3; ++i) core_->RunDownInfo("H_0#1*0#0#0#1;");
  EXPECT_EQ(core_->Rows()[0][kColState], "正在下载");
  core_->RunDownInfo("H_0#1*1#100#0#5;");
  EXPECT_TRUE(core_->Rows().empty());
  EXPECT_TRUE(notices_.notices.empty());
}

TEST_F(DownloadCoreTest, TaskWhoseEngineCannotStartShowsFailed) {
  StartCentre(1000);
  fs::create_directories(folder_ / "served");
  ASSERT_TRUE(core_->AddHttpTask(server_.Url("/x.KXW"), "x.KXW", "/proc/no/such/folder", State("x"),
                                 "x", "d", "X", ""));
  EXPECT_TRUE(RunUntil([this] { return RowOf("X") && (*RowOf("X"))[kColState] == "失败"; }));
}

}  // namespace
}  // namespace harrowen::test
