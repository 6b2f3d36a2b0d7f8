// Whole Pagrin processes under the offscreen platform: the single instance, the hand-over of a
// path, "exit", closing, probing and ending a reader, a sender of another user id, and a
// runtime folder made by someone else.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "platform/win/registry.h"
#include "platform/win/tests/child_processes.h"
#include "platform/win/tests/foreign_user.h"
#include "platform/win/window_directory.h"
#include "platform/win/window_ops.h"
#include "platform/win/window_protocol.h"
#include "reader/document/tests/pack_maker.h"
#include "tests/support/process_test.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ExitedWith;
using kxw::test::ReadFile;
using kxw::test::WaitUntil;
using Processes = kxw::test::ChildProcesses;

std::vector<win::WindowInfo> ReaderWindows() {
  std::vector<win::WindowInfo> readers;
  for (auto& window : win::ListWindows())
    if (win::TitleContains(window.title, "Tessaly 阅读器")) readers.push_back(window);
  return readers;
}

class PagrinProcessTest : public kxw::test::ProcessTest {
 protected:
  PagrinProcessTest() : ProcessTest({"pagrin.app", "open "}, "trace") {}

  // Starts a reader and waits for its window.
  pid_t StartFirst(const std::vector<std::string>& args = {}) {
    const pid_t pid = processes_.Start(pagrin_, args);
    EXPECT_TRUE(WaitUntil([] { return !ReaderWindows().empty(); }));
    return pid;
  }
  std::vector<std::string> Opened() const { return Traced(); }

  std::string pagrin_ = (kxw::test::StageDir() / "Reader" / "Pagrin").string();
};

TEST_F(PagrinProcessTest, SecondStartHandsItsPathToTheFirstAndLeavesNoWindow) {
  const pid_t first = StartFirst();
  const auto before = ReaderWindows();
  ASSERT_EQ(before.size(), 1u);
  const std::string path = "/data/my papers/晨报 2011-02-13A01.KXW";
  const int status = processes_.Wait(processes_.Start(pagrin_, {path}));
  EXPECT_TRUE(ExitedWith(status, 0));
  EXPECT_EQ(Opened(), (std::vector<std::string>{path}));
  const auto after = ReaderWindows();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].id, before[0].id);
  EXPECT_TRUE(Processes::Running(first));
}

TEST_F(PagrinProcessTest, SecondStartWithoutPathChangesNothing) {
  const pid_t first = StartFirst();
  const auto before = ReaderWindows();
  EXPECT_TRUE(ExitedWith(processes_.Wait(processes_.Start(pagrin_, {})), 0));
  EXPECT_TRUE(Opened().empty());
  const auto after = ReaderWindows();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].id, before[0].id);
  EXPECT_TRUE(Processes::Running(first));
}

TEST_F(PagrinProcessTest, RelativePathOfASecondStartArrivesAsAFullPath) {
  StartFirst();
  const fs::path previous = fs::current_path();
  fs::current_path(folder_.path());
  const int status = processes_.Wait(processes_.Start(pagrin_, {"sub dir/报.KXW"}));
  fs::current_path(previous);
  EXPECT_TRUE(ExitedWith(status, 0));
  EXPECT_EQ(Opened(), (std::vector<std::string>{(folder_ / "sub dir" / "报.KXW").string()}));
}

TEST_F(PagrinProcessTest, PathWhoseFilePartIsExitEndsTheRunningReader) {
  std::size_t handed = 0;
  for (const std::string exit : {"/some/dir/EXIT", " exit ", "Exit"}) {
    const pid_t first = StartFirst();
    EXPECT_TRUE(ExitedWith(processes_.Wait(processes_.Start(pagrin_, {exit})), 0)) << exit;
    EXPECT_TRUE(ExitedWith(processes_.Wait(first), 0)) << exit;
    // Only the running reader took the path: the second start did not become a reader.
    EXPECT_EQ(Opened().size(), ++handed) << exit;
    EXPECT_TRUE(ReaderWindows().empty());
  }
}

TEST_F(PagrinProcessTest, StartsThatRaceLeaveOneReaderWithEveryPath) {
  std::vector<pid_t> starts;
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    paths.push_back("/race/报 " + std::to_string(i) + ".KXW");
    starts.push_back(processes_.Start(pagrin_, {paths.back()}));
  }
  // All but one end; the one left is the reader.
  ASSERT_TRUE(WaitUntil([&] {
    return std::count_if(starts.begin(), starts.end(), Processes::Running) == 1 &&
           ReaderWindows().size() == 1;
  }));
  for (pid_t pid : starts) {
    if (!Processes::Running(pid)) {
      EXPECT_TRUE(ExitedWith(processes_.Wait(pid), 0));
    }
  }
  ASSERT_TRUE(WaitUntil([&] { return Opened().size() == paths.size(); }));
  auto opened = Opened();
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, paths);
}

TEST_F(PagrinProcessTest, FirstStartOpensItsPathRemembersItAndRegistersThePackType) {
  StartFirst({"/data/晨报.KXW"});
  const auto recent = [] {
    return win::Registry::ReadText(
        win::Hive::CurrentUser,
        "Software\\应用程序向导生成的本地应用程序\\Tessaly\\Recent File List", "File1");
  };
  ASSERT_TRUE(WaitUntil([&] { return recent().has_value(); }));  // after the open
  EXPECT_EQ(recent(), "/data/晨报.KXW");
  EXPECT_EQ(Opened(), (std::vector<std::string>{"/data/晨报.KXW"}));
  EXPECT_EQ(win::Registry::ReadText(win::Hive::ClassesRoot, ".KXW"), "KXW.Doc");
  EXPECT_EQ(win::Registry::ReadText(win::Hive::ClassesRoot, "KXW.Doc\\shell\\open\\command"),
            "\"" + fs::canonical(pagrin_).string() + "\" \"%1\"");
}

TEST_F(PagrinProcessTest, CloseByTitleEndsEveryReaderAndNothingElse) {
  const pid_t reader = StartFirst();
  const std::string stub = WINDOW_STUB_PROGRAM;
  const pid_t other =
      processes_.Start(stub, {"Stub", "Tessaly网络引导器", (folder_ / "log").string()});
  ASSERT_TRUE(WaitUntil([] { return win::FindWindow("Stub", "").has_value(); }));
  EXPECT_TRUE(win::FindWindowsByTitle("Tessaly 阅读器", true));
  EXPECT_TRUE(ExitedWith(processes_.Wait(reader), 0));
  EXPECT_TRUE(Processes::Running(other));
  EXPECT_TRUE(ReaderWindows().empty());
}

TEST_F(PagrinProcessTest, StoppedReaderIsEndedAnAnsweringOneIsLeftAlone) {
  const pid_t reader = StartFirst();
  std::optional<win::WindowInfo> window;
  ASSERT_TRUE(win::FindWindowsByTitle("Tessaly 阅读器", false, &window));
  EXPECT_TRUE(win::KillWindowIfHung("", "", window));
  EXPECT_TRUE(Processes::Running(reader));

  kill(reader, SIGSTOP);
  EXPECT_TRUE(win::KillWindowIfHung("", "", window));
  const int status = processes_.Wait(reader);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // A new start is the reader again.
  StartFirst({"/after/kill.KXW"});
  EXPECT_TRUE(WaitUntil([&] { return !Opened().empty(); }));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"/after/kill.KXW"}));
}

// A second start finds the running reader hung: after the probe's two seconds it ends it
// and becomes the reader itself, with its path, instead of waiting for ever.
TEST_F(PagrinProcessTest, SecondStartWhileTheReaderHangsEndsItAndOpensItsPath) {
  const pid_t hung = StartFirst();
  kill(hung, SIGSTOP);
  const pid_t second = processes_.Start(pagrin_, {"/after/hang.KXW"});
  const int status = processes_.Wait(hung);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(WaitUntil([&] { return !Opened().empty(); }));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"/after/hang.KXW"}));
  EXPECT_TRUE(Processes::Running(second));
  ASSERT_EQ(ReaderWindows().size(), 1u);
}

// The file manager's print commands print the document's first spread, on the default
// printer or the one named, and the reader then ends. A PDF printer stands in for both.
TEST_F(PagrinProcessTest, PrintCommandsPrintTheFirstSpreadAndEnd) {
  const std::string pack =
      pagrin::test::MakeInsidePack(folder_ / "晨报2011-02-13A01.KXW", {60000, 800, 900});
  const std::vector<std::vector<std::string>> commands = {
      {"/p", pack}, {"/pt", pack, "PDF 打印机", "driver", "port"}};
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const std::string pdf = (folder_ / ("printed" + std::to_string(i) + ".pdf")).string();
    setenv("KXW_PRINTER_PDF_FILE", pdf.c_str(), 1);
    const int status = processes_.Wait(processes_.Start(pagrin_, commands[i]));
    EXPECT_TRUE(ExitedWith(status, 0)) << commands[i][0];
    const std::string printed = ReadFile(pdf);
    EXPECT_EQ(printed.substr(0, 5), "%PDF-") << commands[i][0];
    EXPECT_NE(printed.find("/Count 1"), std::string::npos) << commands[i][0] << ": one page";
    EXPECT_TRUE(ReaderWindows().empty());
  }
  unsetenv("KXW_PRINTER_PDF_FILE");
  // A file that is not there prints nothing and ends at once.
  EXPECT_TRUE(ExitedWith(processes_.Wait(processes_.Start(pagrin_, {"/p", "/no/such.KXW"})), 1));
}

// The runtime folder in the shared temporary folder, made first by someone else: without its
// single-instance guard the reader does not start, and says why.
TEST_F(PagrinProcessTest, ForeignRuntimeFolderRefusesTheStart) {
  StartWithForeignRuntimeFolders(
      pagrin_, [&](const char* way, pid_t pid, const std::string& runtime) {
        EXPECT_TRUE(WaitUntil([&] { return !MessageLog().empty(); })) << way;
        EXPECT_EQ(MessageLog(),
                  "Tessaly\t阅读器的运行文件夹 " + runtime +
                      " 不是只属于当前用户的文件夹（可能已被其他用户抢先建立），"
                      "无法保证只运行一个阅读器，阅读器不能启动！请删除该文件夹后再启动。\n")
            << way;
        EXPECT_TRUE(ReaderWindows().empty()) << way;
        EndWaitingForTheUser(pid);
      });
}

TEST_F(PagrinProcessTest, ProcessOfAnotherUserCannotHandAPath) {
  if (!kxw::test::CanActAsOtherUser()) GTEST_SKIP() << "needs root to act as another user";
  const pid_t reader = StartFirst();
  const auto window = ReaderWindows().at(0);
  const std::string request =
      win::detail::EncodeRequest(win::CopyDataMessage("/foreign/evil.KXW"), true);
  EXPECT_EQ(kxw::test::SendAsOtherUser(win::WindowSocketPath(window), request, {}),
            kxw::test::ForeignSendResult::kRefused);
  // The reader took nothing and still answers its own user.
  EXPECT_EQ(win::SendWindowMessage(window, win::CopyDataMessage("/own/ok.KXW")), 1);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"/own/ok.KXW"}));
  EXPECT_TRUE(Processes::Running(reader));
}

}  // namespace
