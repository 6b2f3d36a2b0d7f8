// The client's run script on a small tree: the service stand-in starts in the background
// with a secret of its control requests that only the user can read, Harrowen shows its
// window, and closing Harrowen ends the reader windows and leaves no stand-in behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "client/base/service_state.h"
#include "install/client_databases.h"
#include "platform/com/com.h"
#include "platform/win/tests/child_processes.h"
#include "platform/win/tests/message_box_answers.h"
#include "platform/win/window_directory.h"
#include "service/standin_control.h"
#include "tests/support/process_table.h"
#include "tests/support/test_folder.h"

// LeakSanitizer's suppressions of the test programs (tests/support/lsan_suppressions.cpp).
extern "C" const char* __lsan_default_suppressions();

namespace {

namespace fs = std::filesystem;
using kxw::test::ExitedWith;
using kxw::test::WaitUntil;
using Processes = kxw::test::ChildProcesses;

// The child of `parent` whose program name is `name`.
std::optional<pid_t> ChildNamed(pid_t parent, const std::string& name) {
  for (const kxw::test::ProcessEntry& process : kxw::test::ProcessTable())
    if (process.parent == parent && process.name == name) return process.pid;
  return std::nullopt;
}

// The value that follows `option` on the command line of process `pid`.
std::string OptionOf(pid_t pid, const std::string& option) {
  const std::vector<std::string> args = kxw::test::CommandLineOf(pid);
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == option) return args[i + 1];
  return {};
}

TEST(HarrowenStartTest, RunScriptStartsTheStandInAndClosingLeavesNothingBehind) {
  kxw::test::TempFolder folder;
  const fs::path tree = folder / "Tessaly 看报";
  fs::create_directories(tree / "System");
  fs::create_directories(tree / "default");
  const fs::path stage = kxw::test::StageDir();
  fs::copy_file(stage / "Harrowen", tree / "Harrowen");
  fs::copy_file(stage / "System" / "standin", tree / "System" / "standin");
  setenv("KXW_INSTALL_DIR", tree.c_str(), 1);
  // The message boxes are traced to the programs' error output.
  setenv("QT_LOGGING_RULES", "kxw.messages.debug=true", 1);
  setenv("QT_MESSAGE_PATTERN", "%{category}: %{message}", 1);
  setenv("QT_FORCE_STDERR_LOGGING", "1", 1);
  // Harrowen's account windows make their browsers at start-up: its leak check gets the test
  // programs' suppressions for what Qt WebEngine keeps until the end.
  std::ofstream(folder / "lsan_suppressions.txt") << __lsan_default_suppressions();
  setenv("LSAN_OPTIONS", ("suppressions=" + (folder / "lsan_suppressions.txt").string()).c_str(),
         1);
  ASSERT_EQ(com::RegisterLibrary((stage / "Swarmlet.so").string()), com::S_OK);
  // The login finds its service state, with the user that the first run named (so that no
  // location dialog waits); its hosts stay on 127.0.0.1.
  ASSERT_EQ(install::CreateDataDb((tree / "data.mdb").string()), "");
  ASSERT_TRUE(
      harrowen::WriteServiceStateFile((tree / "data.mdb").string(), {{"IDName", "tester"}}));
  ASSERT_EQ(install::PointTreeAtService(tree.string(), "http://127.0.0.1:1"), "");

  win::test::MessageBoxAnswers messageBoxes;
  Processes processes;
  const std::string output = (folder / "output").string();
  processes.SetErrorOutput(output, {"kxw.messages: "});
  const pid_t reader = processes.Start(
      WINDOW_STUB_PROGRAM, {"PagrinMainFrame", "Tessaly 阅读器", (folder / "log").string()});
  ASSERT_TRUE(WaitUntil([] { return win::FindWindow("PagrinMainFrame", "").has_value(); }));
  const std::string script = std::string(getenv("KXW_SOURCE_DIR")) + "/scripts/run_client.sh";
  const pid_t run = processes.Start("/bin/bash", {script, tree.string(), "0"});
  ASSERT_TRUE(WaitUntil([] { return win::FindWindow("TMainForm", "QZVMang Reader").has_value(); }));
  const auto standin = ChildNamed(run, "standin");
  ASSERT_TRUE(standin);
  EXPECT_TRUE(ChildNamed(run, "Harrowen"));
  // The stand-in's control requests answer the secret of the script's private folder only.
  const std::string secretFile = OptionOf(*standin, "--secret-file");
  struct stat info {};
  ASSERT_EQ(stat(secretFile.c_str(), &info), 0) << secretFile;
  EXPECT_EQ(info.st_mode & 077, 0u);
  const std::string secret = kxw::test::ReadFile(secretFile);
  EXPECT_GE(secret.size(), 32u);
  const int port = std::stoi(kxw::test::ReadFile(OptionOf(*standin, "--port-file")));
  const std::string ping = "http://127.0.0.1:" + std::to_string(port) + "/__standin/ping";
  EXPECT_EQ(kxw::service::AskStandIn(ping, secret).status, 200);
  EXPECT_EQ(kxw::service::AskStandIn(ping, "").status, 403);

  win::WindowMessage close;
  close.message = win::kMsgClose;
  ASSERT_TRUE(win::PostWindowMessage(*win::FindWindow("TMainForm", "QZVMang Reader"), close));
  EXPECT_TRUE(ExitedWith(processes.Wait(run), 0));
  EXPECT_NE(kill(*standin, 0), 0);  // ended and reaped by the script
  EXPECT_TRUE(ExitedWith(processes.Wait(reader), 0));
  EXPECT_TRUE(win::ListWindows().empty());
  EXPECT_EQ(kxw::test::ReadFile(output).find("kxw.messages: "), std::string::npos);
}

}  // namespace
