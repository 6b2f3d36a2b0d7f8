// Whole Harrowen processes under the offscreen platform: one instance, the hand-over of a
// second start's guide path with its terminating zero, the message of a second start without
// one, and starts that race.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "client/base/service_state.h"
#include "client/shell/click_sounds.h"
#include "install/client_databases.h"
#include "platform/com/com.h"
#include "platform/win/message_box.h"
#include "platform/win/registry.h"
#include "platform/win/tests/child_processes.h"
#include "platform/win/window_directory.h"
#include "tests/support/process_test.h"

// LeakSanitizer's suppressions of the test programs (tests/support/lsan_suppressions.cpp).
extern "C" const char* __lsan_default_suppressions();

namespace {

using kxw::test::ExitedWith;
using kxw::test::WaitUntil;
using Processes = kxw::test::ChildProcesses;

std::size_t MainWindows() {
  const auto windows = win::ListWindows();
  return std::count_if(windows.begin(), windows.end(), [](const win::WindowInfo& window) {
    return window.className == "TMainForm" && window.title == "QZVMang Reader";
  });
}

class HarrowenProcessTest : public kxw::test::ProcessTest {
 protected:
  HarrowenProcessTest() : ProcessTest({"harrowen.shell", "hand-over: "}, "handed") {}
  void SetUp() override {
    // The download centre starts its download control once the window shows.
    ASSERT_EQ(com::RegisterLibrary((kxw::test::StageDir() / "Swarmlet.so").string()), com::S_OK);
    // The login finds its service state, with the user that the first run named (so that no
    // location dialog waits), and goes to a refused port on 127.0.0.1.
    const std::string tree = getenv("KXW_INSTALL_DIR");
    ASSERT_EQ(install::CreateDataDb(tree + "/data.mdb"), "");
    ASSERT_TRUE(harrowen::WriteServiceStateFile(tree + "/data.mdb", {{"IDName", "tester"}}));
    ASSERT_EQ(install::PointTreeAtService(tree, "http://127.0.0.1:1"), "");
    // The account windows' browsers keep what Qt WebEngine keeps until the end: the started
    // programs' leak check gets the test programs' suppressions.
    const std::string suppressions = tree + "/lsan_suppressions.txt";
    std::ofstream(suppressions) << __lsan_default_suppressions();
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
  }
  pid_t StartFirst() {
    const pid_t pid = processes_.Start(harrowen_, {});
    EXPECT_TRUE(WaitUntil([] { return MainWindows() == 1; }));
    return pid;
  }
  void CloseFirst(pid_t pid) {
    const auto window = win::FindWindow("TMainForm", "QZVMang Reader");
    ASSERT_TRUE(window);
    win::WindowMessage close;
    close.message = win::kMsgClose;
    ASSERT_TRUE(win::PostWindowMessage(*window, close));
    EXPECT_TRUE(ExitedWith(processes_.Wait(pid), 0));
    EXPECT_EQ(MainWindows(), 0u);
  }

  std::string harrowen_ = (kxw::test::StageDir() / "Harrowen").string();
};

TEST_F(HarrowenProcessTest, SecondStartHandsItsJoinedPathOverWithItsTerminatingZero) {
  const pid_t first = StartFirst();
  struct Case {
    std::vector<std::string> args;
    std::string received;
  } cases[] = {
      {{"C:\\a b\\x.KXG"}, "13 1 C:\\a b\\x.KXG"},     // quoted: one argument
      {{"C:\\a", "b\\x.KXG"}, "13 1 C:\\a b\\x.KXG"},  // unquoted: joined again
      {{"/home/u/My", "Papers/晨报", "A01.KXG"}, "33 1 /home/u/My Papers/晨报 A01.KXG"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    EXPECT_TRUE(ExitedWith(processes_.Wait(processes_.Start(harrowen_, c.args)), 0));
    expected.push_back(c.received);
    EXPECT_EQ(Traced(), expected);
  }
  EXPECT_EQ(MainWindows(), 1u);
  EXPECT_TRUE(Processes::Running(first));
  EXPECT_EQ(MessageLog(), "");
  CloseFirst(first);
}

TEST_F(HarrowenProcessTest, SecondStartWithoutPathTellsTheUserAndChangesNothing) {
  const pid_t first = StartFirst();
  EXPECT_TRUE(ExitedWith(processes_.Wait(processes_.Start(harrowen_, {})), 0));
  EXPECT_EQ(MessageLog(),
            "提示\t本软件已经启动，在任务栏的右下角！或者正在退出中，请稍候再启动！\n");
  EXPECT_TRUE(Traced().empty());
  EXPECT_EQ(MainWindows(), 1u);
  CloseFirst(first);
}

// The session's end (SIGTERM, SIGHUP, SIGINT) closes Harrowen as its 退出 does: the user's click
// sounds come back. A session killed outright (SIGKILL) cannot give them back; the next start
// does not take the values it emptied for the user's, so its end gives the originals back.
TEST_F(HarrowenProcessTest, TheSessionsEndGivesTheUsersClickSoundsBack) {
  using win::Hive;
  using win::Registry;
  ASSERT_TRUE(Registry::WriteText(Hive::CurrentUser, harrowen::kNavigatingSoundKey, "", "nav.wav"));
  ASSERT_TRUE(Registry::WriteText(Hive::CurrentUser, harrowen::kSelectSoundKey, "", "sel.wav"));
  auto sounds = [] {
    return Registry::ReadText(Hive::CurrentUser, harrowen::kNavigatingSoundKey).value_or("?") +
           "|" + Registry::ReadText(Hive::CurrentUser, harrowen::kSelectSoundKey).value_or("?");
  };
  // Started, shown (its sounds silenced), and the three signals caught (the kernel's record of
  // the process: the signals it has a handler for).
  auto shows = [this] {
    const std::string errors = kxw::test::ReadFile(trace_);
    std::size_t count = 0;
    for (std::size_t at = 0; (at = errors.find("the window is shown", at)) != std::string::npos;
         ++at)
      ++count;
    return count;
  };
  auto startSilenced = [&] {
    const std::size_t shown = shows();
    const pid_t pid = StartFirst();
    EXPECT_TRUE(WaitUntil([&] { return shows() > shown && sounds() == "|"; }));
    EXPECT_TRUE(WaitUntil([pid] {
      const std::string status = kxw::test::ReadFile("/proc/" + std::to_string(pid) + "/status");
      const auto line = status.find("SigCgt:\t");
      if (line == std::string::npos) return false;
      const unsigned long long caught = std::stoull(status.substr(line + 8, 16), nullptr, 16);
      for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        if (!(caught & (1ull << (signal - 1)))) return false;
      return true;
    }));
    return pid;
  };
  const pid_t killed = startSilenced();
  kill(killed, SIGKILL);
  processes_.Wait(killed);
  EXPECT_EQ(sounds(), "|");
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    const pid_t pid = startSilenced();
    kill(pid, signal);
    EXPECT_TRUE(ExitedWith(processes_.Wait(pid), 0)) << signal;
    EXPECT_EQ(sounds(), "nav.wav|sel.wav") << signal;
    EXPECT_EQ(MainWindows(), 0u);
  }
}

// The message waits for its answer, whatever the environment holds (a variable that once
// answered every message by itself answers nothing), and 确定 clicked through the box's window
// ends the start.
TEST_F(HarrowenProcessTest, SecondStartsMessageWaitsUntilItIsAnswered) {
  const pid_t first = StartFirst();
  const auto asked = std::make_shared<std::atomic<bool>>(false);
  messageBoxes_.Choose([asked](const std::string& title) {
    if (title == "提示") *asked = true;
    return std::uint64_t{0};  // none answered here
  });
  setenv("KXW_MESSAGE_LOG", (folder_ / "messages").c_str(), 1);
  const pid_t second = processes_.Start(harrowen_, {});
  unsetenv("KXW_MESSAGE_LOG");
  ASSERT_TRUE(WaitUntil([&] { return asked->load(); }));
  const auto box = win::FindWindow(win::kMessageBoxClass, "提示");
  ASSERT_TRUE(box);
  EXPECT_EQ(win::ProbeWindow(*box, 30000), win::ProbeResult::kAnswered);  // it still asks
  EXPECT_TRUE(Processes::Running(second));
  win::WindowMessage ok;
  ok.message = win::kMsgCommand;
  ok.wParam = win::kIdOk;
  ASSERT_TRUE(win::PostWindowMessage(*box, ok));
  EXPECT_TRUE(ExitedWith(processes_.Wait(second), 0));
  EXPECT_FALSE(win::FindWindow(win::kMessageBoxClass, ""));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "messages"));
  CloseFirst(first);
}

// The runtime folder in the shared temporary folder, made first by someone else: the start
// refuses with the message and never runs without its guard.
TEST_F(HarrowenProcessTest, ForeignRuntimeFolderRefusesTheStart) {
  StartWithForeignRuntimeFolders(
      harrowen_, [&](const char* way, pid_t pid, const std::string& runtime) {
        EXPECT_TRUE(WaitUntil([&] { return !MessageLog().empty(); })) << way;
        EXPECT_EQ(MessageLog(),
                  "提示\t本软件的运行文件夹 " + runtime +
                      " 不是只属于当前用户的文件夹（可能已被其他用户抢先建立），"
                      "无法保证只运行一个本软件，程序不能启动！请删除该文件夹后再启动。\n")
            << way;
        EXPECT_EQ(MainWindows(), 0u) << way;
        EndWaitingForTheUser(pid);
      });
}

TEST_F(HarrowenProcessTest, FourRacingStartsMakeOneInstanceAndLoseNoPath) {
  const std::vector<std::string> paths = {"/g/一.KXG", "/g/two words.KXG", "/g/3.KXG",
                                          "/g/四 4.KXG"};
  std::vector<pid_t> pids;
  for (const std::string& path : paths) pids.push_back(processes_.Start(harrowen_, {path}));
  // Three hand over and end; one stays as the instance.
  ASSERT_TRUE(WaitUntil([&] { return Traced().size() == 3; }));
  auto running = [&] {
    return std::count_if(pids.begin(), pids.end(),
                         [](pid_t pid) { return Processes::Running(pid); });
  };
  ASSERT_TRUE(WaitUntil([&] { return running() == 1; }));
  const pid_t instance =
      *std::find_if(pids.begin(), pids.end(), [](pid_t pid) { return Processes::Running(pid); });
  std::set<std::string> received, sent(paths.begin(), paths.end());
  for (const std::string& line : Traced()) {
    const auto second = line.find(' ', line.find(' ') + 1);
    EXPECT_EQ(line.substr(line.find(' ') + 1, 1), "1");  // the terminating zero came along
    received.insert(line.substr(second + 1));
  }
  EXPECT_EQ(received.size(), 3u);
  for (const std::string& path : received) EXPECT_TRUE(sent.count(path)) << path;
  for (pid_t pid : pids) {
    if (pid == instance) continue;
    EXPECT_TRUE(ExitedWith(processes_.Wait(pid), 0)) << pid;
  }
  EXPECT_EQ(MainWindows(), 1u);
  CloseFirst(instance);
}

}  // namespace
