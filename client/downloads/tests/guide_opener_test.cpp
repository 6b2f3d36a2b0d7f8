// The guide opener and its queue on a real download core: a table of guide files and what
// each request does (messages, record, task, reader start).
#include <sys/stat.h>

#include <filesystem>

#include "client/downloads/guide_file.h"
#include "client/downloads/guide_opener.h"
#include "client/downloads/tests/downloads_fixture.h"
#include "common/codepage.h"
#include "platform/win/message.h"
#include "tests/fixtures/wait_until.h"
#include "tests/support/trace_recorder.h"

namespace harrowen::test {
namespace {

namespace fs = std::filesystem;

class GuideOpenerTest : public DownloadsTest {
 protected:
  void SetUp() override {
    DownloadsTest::SetUp();
    StartCentre(0);
    kxw::test::WriteFile(folder_ / "reader", "#!/bin/sh\necho \"$1\" >> \"$0.log\"\n");
    chmod((folder_ / "reader").c_str(), 0700);
    GuideHost host;
    host.loginPanelShown = [this] { return loginShown_; };
    host.bringForward = [this] { ++broughtForward_; };
    host.armAfterRead = [this] { ++afterRead_; };
    host.downloadDir = [this] { return DownloadDir(); };
    host.readerCommand = [this] { return Install() + "/reader "; };
    host.startTorrentGuide = [this](const std::vector<std::string>& f) { torrents_.push_back(f); };
    host.startDigitalEditionGuide = [](const std::vector<std::string>&) {};  // not watched
    opener_ = std::make_unique<GuideOpener>(host, *records_, *core_);
    shown_.answer = [this](const win::Message& m) {
      messages_.push_back(m.text);
      if (auto call = onMessage_) call();
      return answer_;
    };
  }
  void TearDown() override { DownloadsTest::TearDown(); }
  std::string Guide(const std::string& name, const std::string& line) {
    const fs::path path = folder_ / "incoming" / name;
    fs::create_directories(path.parent_path());
    kxw::test::WriteFile(path, kxw::ToGbk(line));
    return path.string();
  }
  static std::string FileLine(const std::string& id, const std::string& type = kTypeFileDownload) {
    return type + "##**http://127.0.0.1:1/p/issue.KXW##**##**晨报2026-12-13##**" + id +
           "##**北京##**报纸##**http://i/";
  }
  std::string Local(const std::string& id) {
    return DownloadDir() + "/晨报2026-12-13" + id + ".KXW";
  }
  std::string ReaderLog() {
    return fs::exists(folder_ / "reader.log") ? kxw::test::ReadFile(folder_ / "reader.log") : "";
  }

  std::unique_ptr<GuideOpener> opener_;
  bool loginShown_ = false;
  int broughtForward_ = 0, afterRead_ = 0;
  std::vector<std::vector<std::string>> torrents_;
  std::vector<std::string> messages_;
  std::function<void()> onMessage_;
  win::MessageAnswer answer_ = win::MessageAnswer::kOk;
};

TEST_F(GuideOpenerTest, GuideFilesOfEveryShape) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> messages;
    std::size_t tasks;
  } cases[] = {
      {"a.KXG", FileLine("A1"), {}, 1},
      {"b.kxg", FileLine("B1"), {}, 1},
      {"c.KxG", FileLine("C1"), {}, 1},
      // Four fields: no BookID, which keys the record and the task.
      {"i.KXG", "KXWDownFileType##**u##**d##**晨报2026-12-13", {kGuideFormatError}, 0},
      {"m.KXG", "KXWDownFileType##**v##**d##**晚报2026-12-13##**", {kGuideFormatError}, 0},
      {"n.KXG", "KXWDownFileType_TB##**u##**d##**t", {kGuideFormatError}, 0},
      {"o.KXG", "KXWDownFileType_HtmFile##**u##**d##**t##** ", {kGuideFormatError}, 0},
      {"d.txt", FileLine("D1"), {}, 0},
      {"e.KXG", "KXWDownFileType##**u##**x", {kGuideFormatError}, 0},
      {"f.KXG", FileLine("F1") + "##**8##**9##**10##**11##**12##**13", {kGuideFormatError}, 0},
      {"g.KXG", FileLine("G1") + "##**8##**9##**10##**11##**12", {}, 1},
      {"h.KXG", "Unknown##**u##**d##**t##**id", {kGuideFormatError}, 0},
      {"l.KXG", "KXWDownFileType##**u##**d##**", {kGuideFormatError}, 0},  // no names
      {"j.KXG", FileLine("../../x"), {kGuideFormatError}, 0},
      {"k.KXG", FileLine("A1"), {kGuideTaskRunning}, 0},  // runs already
  };
  std::size_t tasks = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    opener_->OpenGuideFile(Guide(c.name, c.line));
    EXPECT_EQ(messages_, c.messages);
    tasks += c.tasks;
    EXPECT_EQ(core_->Rows().size(), tasks);
  }
  EXPECT_EQ(core_->Rows()[0][kColKey], "G1");
  EXPECT_EQ(core_->Rows()[0][kColTitle], "晨报");
  EXPECT_EQ(core_->Rows()[0][kColDate], "2026-12-13");
  EXPECT_EQ(core_->Rows()[0][kColGuide], Install() + "/TBZZSD/G1_g.KXG");
  EXPECT_TRUE(fs::exists(Install() + "/TBZZSD/G1_g.KXG"));
  EXPECT_EQ(records_->FindByBookId("A1")->ReaderCount, "2");  // updated all the same
  EXPECT_EQ(records_->FindByBookId("A1")->Locat_DownFileName, Local("A1"));
  // The guides without a BookID left nothing behind.
  EXPECT_FALSE(records_->FindByBookId(""));
  EXPECT_FALSE(fs::exists(Install() + "/TBZZSD/i.KXG"));
  EXPECT_TRUE(torrents_.empty());
  // A torrent guide of five fields is accepted; the missing fields are empty.
  opener_->OpenGuideFile(Guide("t.KXG", "KXWDownFileType_TB##**u##**d##**t##**T1"));
  ASSERT_EQ(torrents_.size(), 1u);
  EXPECT_EQ(torrents_[0], (std::vector<std::string>{"u", "d", "t", "T1", "", "", "", ""}));
}

TEST_F(GuideOpenerTest, FinishedIssueOpensAtOnceAndADeletedOneDownloadsAgain) {
  opener_->OpenGuideFile(Guide("a.KXG", FileLine("A1")));
  core_->RunDownInfo("H_0#1*1#100#0#5;");
  ASSERT_EQ(records_->FindByBookId("A1")->DownStart, kDownFinished);
  kxw::test::WriteFile(Local("A1"), "pack");

  opener_->OpenGuideFile(Guide("a.KXG", FileLine("A1")));
  EXPECT_TRUE(core_->Rows().empty());
  EXPECT_FALSE(fs::exists(Install() + "/TBZZSD/A1_a.KXG"));
  EXPECT_TRUE(kxw::test::WaitUntil([&] { return ReaderLog() == Local("A1") + "\n"; }));
  EXPECT_EQ(records_->FindByBookId("A1")->ReaderCount, "1");

  // The file is gone: the record is unfinished again, counted, and a new task is added
  // (the first one has finished since start-up, so the centre refuses it by its key).
  fs::remove(Local("A1"));
  kxw::test::WriteFile(Install() + "/TBINI/晨报2026-12-13A1.sta", "old");
  opener_->OpenGuideFile(Guide("a.KXG", FileLine("A1")));
  EXPECT_EQ(records_->FindByBookId("A1")->DownStart, kDownUnfinished);
  EXPECT_EQ(records_->FindByBookId("A1")->ReaderCount, "2");
  EXPECT_FALSE(fs::exists(Install() + "/TBINI/晨报2026-12-13A1.sta"));
  EXPECT_EQ(messages_, std::vector<std::string>{kGuideTaskRunning});
}

TEST_F(GuideOpenerTest, DownloadedProgramRunsOnlyWhenTheUserSaysSo) {
  opener_->OpenGuideFile(Guide("s.KXG", FileLine("S1", kTypeRunFile)));
  core_->RunDownInfo("H_0#1*1#100#0#5;");
  kxw::test::WriteFile(Local("S1"), "#!/bin/sh\ntouch \"$0.ran\"\n");
  chmod(Local("S1").c_str(), 0700);

  answer_ = win::MessageAnswer::kNo;
  opener_->OpenGuideFile(Guide("s.KXG", FileLine("S1", kTypeRunFile)));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find(Local("S1")), std::string::npos);
  answer_ = win::MessageAnswer::kYes;
  opener_->OpenGuideFile(Guide("s.KXG", FileLine("S1", kTypeRunFile)));
  EXPECT_TRUE(kxw::test::WaitUntil([&] { return fs::exists(Local("S1") + ".ran"); }));
  EXPECT_EQ(ReaderLog(), "");
}

// The download control drops the blanks at both ends of a file name: the issue is recorded,
// listed and opened under the name it was saved with.
TEST_F(GuideOpenerTest, IssueNamedWithABlankInFrontIsOpenedWhereItWasSaved) {
  server_.AddBody("/p/b.KXW", "pack");
  const std::string line = std::string(kTypeFileDownload) + "##**" + server_.Url("/p/b.KXW") +
                           "##**##** 晨报2026-12-13##**B7##**北京##**报纸##**http://i/";
  opener_->OpenGuideFile(Guide("b.KXG", line));
  ASSERT_EQ(core_->Rows().size(), 1u);
  const std::string listed = DownloadDir() + "/" + core_->Rows()[0][kColFileName];
  const std::string recorded = records_->FindByBookId("B7")->Locat_DownFileName;
  EXPECT_EQ(listed, recorded);
  ASSERT_TRUE(RunUntil(
      [&] { return fs::is_regular_file(recorded) && kxw::test::ReadFile(recorded) == "pack"; },
      std::chrono::seconds(10)));
  core_->RunDownInfo("H_0#4*4#100#0#5;");  // the control's report of the finished task
  ASSERT_EQ(records_->FindByBookId("B7")->DownStart, kDownFinished);

  // Asked for again: read at once, not downloaded again.
  opener_->OpenGuideFile(Guide("b.KXG", line));
  EXPECT_TRUE(core_->Rows().empty());
  EXPECT_TRUE(kxw::test::WaitUntil([&] { return ReaderLog() == recorded + "\n"; }));
  EXPECT_TRUE(messages_.empty());
}

// A data.mdb whose DownName refuses writes: a guide whose record cannot be written starts no
// download and says so; a task whose record cannot be marked finished is not reported
// 下载完成, and the user is told that the library does not list it finished.
TEST_F(GuideOpenerTest, DownloadsWithoutTheirRecordsAreToldAndNeverReportedFinished) {
  core_->ReportCounter = 1000;
  ASSERT_TRUE(
      data_.Execute("CREATE TRIGGER refuse BEFORE INSERT ON DownName"
                    " BEGIN SELECT RAISE(ABORT, 'database is locked'); END"));
  kxw::test::TraceRecorder trace("harrowen.downloads");
  opener_->OpenGuideFile(Guide("a.KXG", FileLine("A1")));
  EXPECT_EQ(messages_, std::vector<std::string>{kRecordNotWritten});
  EXPECT_TRUE(core_->Rows().empty());
  EXPECT_TRUE(trace.Has({"its record was not written:", "database is locked"}));

  ASSERT_TRUE(data_.Execute("DROP TRIGGER refuse"));
  messages_.clear();
  opener_->OpenGuideFile(Guide("b.KXG", FileLine("B1")));
  ASSERT_EQ(core_->Rows().size(), 1u);
  ASSERT_TRUE(
      data_.Execute("CREATE TRIGGER refuse BEFORE UPDATE ON DownName"
                    " BEGIN SELECT RAISE(ABORT, 'database is locked'); END"));
  core_->RunDownInfo("H_0#1*1#100#0#5;");
  EXPECT_TRUE(core_->Rows().empty());
  ASSERT_TRUE(RunUntil([&] { return !messages_.empty(); }));
  EXPECT_EQ(messages_, std::vector<std::string>{std::string(kRecordsNotFinishedHead) + "\n晨报"});
  EXPECT_TRUE(notices_.Done().empty());
  EXPECT_EQ(records_->FindByBookId("B1")->DownStart, kDownUnfinished);
  EXPECT_TRUE(trace.Has({"was not marked finished:", "database is locked"}));
}

TEST_F(GuideOpenerTest, QueueDropsAPathThatComesWhileBusy) {
  std::string pending = Guide("e.KXG", "bad line");
  const std::string second = Guide("a.KXG", FileLine("A1"));
  // While the first guide's message is up, a second start hands over another path.
  onMessage_ = [&] {
    onMessage_ = nullptr;
    pending = second;
    opener_->Timer9Timer(pending);
  };
  opener_->Timer9Timer(pending);
  EXPECT_EQ(messages_, (std::vector<std::string>{kGuideFormatError, kGuideQueueBusy}));
  EXPECT_EQ(pending, "");
  EXPECT_FALSE(opener_->Busy());
  EXPECT_TRUE(core_->Rows().empty());
}

// A guide that cannot be used, handed to the guide queue: the user gets the format message,
// the trace names the guide and the cause.
TEST_F(GuideOpenerTest, DamagedGuidesAreTracedWithTheirCause) {
  const struct {
    const char* name;
    std::string line;
    const char* cause;
  } cases[] = {
      {"a.KXG", "bad line", "not 4 to 13 fields"},
      {"b.KXG", "KXWDownFileType##**u##**d##**晨报2026-12-13##**", "no BookID"},
      {"c.KXG", "Unknown##**u##**d##**t##**id", "the unknown type \"Unknown\""},
      {"d.KXG", FileLine("../../x"), "the BookID \"../../x\" names no plain file"},
      {"e.KXG", "KXWDownFileType##**u##**d##**晨/报##**E1", "BookName \"晨/报\" and BookID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kxw::test::TraceRecorder trace("harrowen.downloads");
    messages_.clear();
    std::string pending = Guide(c.name, c.line);
    opener_->Timer9Timer(pending);
    EXPECT_EQ(messages_, std::vector<std::string>{kGuideFormatError});
    EXPECT_TRUE(trace.Has(QString::fromStdString((folder_ / "incoming" / c.name).string())));
    EXPECT_TRUE(trace.Has(QString::fromUtf8(c.cause)));
  }
}

TEST_F(GuideOpenerTest, LoginPanelShowingIgnoresTheGuide) {
  loginShown_ = true;
  std::string pending = Guide("a.KXG", FileLine("A1"));
  opener_->Timer9Timer(pending);
  EXPECT_EQ(pending, "");
  EXPECT_EQ(broughtForward_, 0);
  EXPECT_TRUE(core_->Rows().empty());
  EXPECT_FALSE(records_->FindByBookId("A1"));
}

}  // namespace
}  // namespace harrowen::test
