// The task grid's commands on a real download core: deleting tasks with their files (and
// never a file outside the download and guide folders), deleting by key from the grid and
// from the finished list, starting and stopping, opening a task's file, and the probe of a
// hung reader before the reader starts.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "client/downloads/guide_fetches.h"
#include "client/downloads/task_menu.h"
#include "client/downloads/tests/downloads_fixture.h"
#include "platform/win/file_types.h"
#include "platform/win/message.h"
#include "platform/win/tests/child_processes.h"
#include "platform/win/window_directory.h"

namespace harrowen::test {
namespace {

namespace fs = std::filesystem;
using kxw::test::WaitUntil;
using Processes = kxw::test::ChildProcesses;

class TaskMenuTest : public DownloadsTest {
 protected:
  void SetUp() override {
    DownloadsTest::SetUp();
    StartCentre();
    fs::create_directories(folder_ / "served");
    kxw::test::WriteFile(folder_ / "served" / "issue.KXW", std::string(400000, 'p'));
    server_.SetThrottle(20000);  // the tasks stay running
    commands_ = std::make_unique<TaskCommands>(*core_, *records_);
    shown_.answer = [this](const win::Message& m) {
      messages_.push_back(m.text);
      return win::MessageAnswer::kOk;
    };
  }
  void TearDown() override {
    commands_.reset();
    DownloadsTest::TearDown();
  }
  // An HTTP task of issue `id` saved into `folder`, with its record and guide copy `guide`.
  void Add(const std::string& id, const std::string& folder, const std::string& guide) {
    fs::create_directories(folder);
    const RecordRequest request{"u", folder + "/" + id + ".KXW", "报", id, "", "", ""};
    ASSERT_TRUE(records_->WriteFileDownload(request));
    kxw::test::WriteFile(guide, "guide");
    ASSERT_TRUE(core_->AddHttpTask(server_.Url("/issue.KXW"), id + ".KXW", folder,
                                   Install() + "/TBINI/" + id + ".sta", "报", "2026-12-13", id,
                                   guide));
  }
  int RowOf(const std::string& key) {
    for (std::size_t row = 0; row < core_->Rows().size(); ++row)
      if (core_->Rows()[row][kColKey] == key) return static_cast<int>(row);
    return -1;
  }
  std::string GuideFolder() { return Install() + "/TBZZSD"; }

  std::unique_ptr<TaskCommands> commands_;
  std::vector<std::string> messages_;
};

TEST_F(TaskMenuTest, DeletingARunningTaskDeletesOnlyInsideTheDownloadAndGuideFolders) {
  const std::string outside = (folder_ / "elsewhere").string();
  fs::create_directories(outside);
  fs::create_symlink(outside + "/linked.KXG", GuideFolder() + "/link.KXG");
  struct Case {
    const char* id;
    std::string folder, guide;
    bool taskFileDeleted, guideDeleted;
  } cases[] = {
      {"A1", DownloadDir(), GuideFolder() + "/A1_g.KXG", true, true},
      {"A2", outside, GuideFolder() + "/A2_g.KXG", false, true},  // the record points elsewhere
      {"A3", DownloadDir(), outside + "/A3_g.KXG", true, false},
      {"A4", DownloadDir(), GuideFolder() + "/../TBZZSD/../elsewhere/A4_g.KXG", true, false},
      {"A5", DownloadDir(), outside + "/linked.KXG", true, false},  // reached through a link
  };
  for (const Case& c : cases) Add(c.id, c.folder, c.guide);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string file = c.folder + "/" + c.id + ".KXW";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(file); }));
    commands_->DeleteTaskRow(RowOf(c.id));
    EXPECT_EQ(RowOf(c.id), -1);
    EXPECT_FALSE(records_->FindByBookId(c.id));
    EXPECT_EQ(!fs::exists(c.guide), c.guideDeleted);
    if (c.taskFileDeleted) {
      EXPECT_TRUE(WaitUntil([&] { return !fs::exists(file); }));
      // Nothing of the task stays to be resumed.
      EXPECT_TRUE(WaitUntil([&] { return !fs::exists(Install() + "/TBINI/" + c.id + ".sta"); }));
    } else {
      EXPECT_TRUE(fs::exists(file));
    }
  }
  EXPECT_TRUE(core_->Rows().empty());
  EXPECT_TRUE(fs::is_symlink(GuideFolder() + "/link.KXG"));
}

// A task deleted while data.mdb refuses deletes: the task goes, and the user is told that its
// record stays.
TEST_F(TaskMenuTest, RecordThatCannotBeDeletedWithItsTaskIsTold) {
  Add("D1", DownloadDir(), GuideFolder() + "/D1_g.KXG");
  ASSERT_TRUE(
      data_.Execute("CREATE TRIGGER refuse BEFORE DELETE ON DownName"
                    " BEGIN SELECT RAISE(ABORT, 'database is locked'); END"));
  commands_->DeleteTaskRow(RowOf("D1"));
  EXPECT_EQ(RowOf("D1"), -1);
  EXPECT_EQ(messages_, std::vector<std::string>{kRecordNotDeleted});
  EXPECT_TRUE(records_->FindByBookId("D1"));
}

TEST_F(TaskMenuTest, RemoveTaskByKeyFindsRunningAndFinishedTasks) {
  Add("R1", DownloadDir(), GuideFolder() + "/R1_g.KXG");
  Add("F1", DownloadDir(), GuideFolder() + "/F1_g.KXG");
  Add("F10", DownloadDir(), GuideFolder() + "/F10_g.KXG");
  const std::string f1 = core_->Rows()[RowOf("F1")][kColTaskId];
  core_->RunDownInfo(f1 + "#1*1#100#0#5;");
  ASSERT_EQ(core_->FinishedList().size(), 1u);
  ASSERT_FALSE(fs::exists(GuideFolder() + "/F1_g.KXG"));  // tidied when it finished

  EXPECT_FALSE(commands_->RemoveTaskByKey("F"));  // no key holds another
  EXPECT_TRUE(commands_->RemoveTaskByKey("F1"));
  EXPECT_TRUE(core_->FinishedList().empty());
  EXPECT_FALSE(records_->FindByBookId("F1"));
  EXPECT_TRUE(records_->FindByBookId("F10"));
  EXPECT_NE(RowOf("F10"), -1);
  EXPECT_FALSE(core_->IsFinishedKey("F1"));

  EXPECT_TRUE(commands_->RemoveTaskByKey("R1"));
  EXPECT_EQ(RowOf("R1"), -1);
  EXPECT_FALSE(fs::exists(GuideFolder() + "/R1_g.KXG"));
  EXPECT_FALSE(commands_->RemoveTaskByKey("R1"));
}

TEST_F(TaskMenuTest, StartAndStopWriteTheStateWordAndCommandsOnNoRowDoNothing) {
  Add("S1", DownloadDir(), GuideFolder() + "/S1_g.KXG");
  Add("S2", DownloadDir(), GuideFolder() + "/S2_g.KXG");
  commands_->StopTask(RowOf("S1"));
  EXPECT_EQ(core_->Rows()[RowOf("S1")][kColState], kStateStopped);
  EXPECT_EQ(core_->Rows()[RowOf("S2")][kColState], kStateRunning);
  commands_->StopAll();
  commands_->StartAll();
  for (const TaskRow& row : core_->Rows()) EXPECT_EQ(row[kColState], kStateRunning);
  // The grid's empty last row and rows that do not exist.
  for (int row : {-1, 2, 99}) {
    commands_->StopTask(row);
    commands_->DeleteTaskRow(row);
    commands_->OpenTaskFile(row);
  }
  EXPECT_EQ(core_->Rows().size(), 2u);
  EXPECT_TRUE(messages_.empty());
}

// A stand-in window of the given class and title, run by a program of its own.
pid_t StartWindow(Processes& processes, const char* className, const char* title,
                  const std::string& log) {
  const pid_t pid = processes.Start(WINDOW_STUB_PROGRAM, {className, title, log});
  EXPECT_TRUE(WaitUntil([&] { return win::FindWindow(className, title).has_value(); }));
  return pid;
}

TEST_F(TaskMenuTest, OpeningAFileEndsTheHungViewerOfItsKindOnly) {
  // ".KXH" files open with a program that notes what it was given.
  const std::string viewer = (folder_ / "viewer").string();
  kxw::test::WriteFile(viewer, "#!/bin/sh\necho \"$1\" >> \"$0.log\"\n");
  chmod(viewer.c_str(), 0700);
  ASSERT_TRUE(win::RegisterFileTypeInTable({".KXH", "KXH.Doc", "Tessaly", "", "", viewer}));
  Add("H1", DownloadDir(), GuideFolder() + "/H1_g.KXG");
  commands_->OpenTaskFile(RowOf("H1"));  // not there yet: the file is "H1.KXW"
  EXPECT_EQ(messages_, std::vector<std::string>{kTaskFileMissing});

  Processes processes;
  const pid_t reader = StartWindow(processes, "PagrinMainFrame", "Tessaly 阅读器",
                                   (folder_ / "reader-window").string());
  const pid_t html = StartWindow(processes, kHtmlReaderClass, kHtmlReaderTitle,
                                 (folder_ / "html-window").string());
  kill(reader, SIGSTOP);
  kill(html, SIGSTOP);
  ASSERT_TRUE(core_->AddHttpTask(server_.Url("/issue.KXW"), "版.KXH", DownloadDir(),
                                 Install() + "/TBINI/H2.sta", "报", "2026-12-13", "H2", ""));
  kxw::test::WriteFile(DownloadDir() + "/版.KXH", "edition");
  commands_->OpenTaskFile(RowOf("H2"));
  EXPECT_TRUE(WaitUntil([&] { return !Processes::Running(html); }));
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(viewer + ".log"); }));
  EXPECT_EQ(kxw::test::ReadFile(viewer + ".log"), DownloadDir() + "/版.KXH\n");
  EXPECT_TRUE(Processes::Running(reader));
  kill(reader, SIGKILL);
  processes.Wait(reader);
  processes.Wait(html);
}

TEST_F(TaskMenuTest, StartingTheReaderEndsAHungOneAndFollowsTheSetting) {
  const std::string readerProgram = (folder_ / "reader").string();
  kxw::test::WriteFile(readerProgram, "#!/bin/sh\necho \"$1\" >> \"$0.log\"\n");
  chmod(readerProgram.c_str(), 0700);
  Processes processes;
  const pid_t hung =
      StartWindow(processes, "PagrinMainFrame", "Tessaly 阅读器", (folder_ / "window").string());
  kill(hung, SIGSTOP);
  // Off: the hung reader is ended all the same, no reader starts.
  OpenInReader(readerProgram + " ", false, "/d/a b.KXW");
  EXPECT_FALSE(Processes::Running(hung));
  processes.Wait(hung);
  // On, with a reader that answers: it is left alone and the reader starts on the document.
  const pid_t answering =
      StartWindow(processes, "PagrinMainFrame", "Tessaly 阅读器", (folder_ / "window2").string());
  OpenInReader(readerProgram + " ", true, "/d/a b.KXW");
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(readerProgram + ".log"); }));
  EXPECT_EQ(kxw::test::ReadFile(readerProgram + ".log"), "/d/a b.KXW\n");
  EXPECT_TRUE(Processes::Running(answering));
  kill(answering, SIGTERM);
  processes.Wait(answering);
}

}  // namespace
}  // namespace harrowen::test
