// Starting programs and the shell's run and open, with recording stand-in programs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/win/command_line.h"
#include "platform/win/file_types.h"
#include "platform/win/process_start.h"
#include "platform/win/shell.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::WriteFile;

// A program that writes its arguments, each followed by a zero byte, to `record`.
fs::path MakeRecorder(const fs::path& where, const fs::path& record) {
  // The script writes to a .part file and renames it, so a reader that sees the record file sees
  // it whole; AwaitFile relies on this, since it returns as soon as the file exists.
  fs::create_directories(where.parent_path());
  // printf '%s\0' ends each argument with a zero byte, so an empty argument still shows as one
  // zero byte; the record path goes inside single quotes, so it must not itself contain one.
  WriteFile(where, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                       record.string() + ".part'\nmv '" + record.string() + ".part' '" +
                       record.string() + "'\n");
  chmod(where.c_str(), 0755);
  return where;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string out;
  // Builds the same layout as a record: {"a", ""} becomes a, zero byte, zero byte.
  for (const auto& a : args) out += a + '\0';
  return out;
}

// Waits for a file that a process started without waiting writes.
std::string AwaitFile(const fs::path& path) {
  // After 30 s it reads whatever is there, so a program that never writes fails the comparison
  // instead of hanging the test.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(path) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ReadFile(path);
}

class ProcessStartTest : public ::testing::Test {
 protected:
  kxw::test::TempFolder folder_;
  // Members are built in declaration order, so folder_ exists when record_ is derived from it.
  fs::path record_ = folder_ / "record";
};

TEST_F(ProcessStartTest, ArgumentsArriveExactlyWithoutAShell) {
  const fs::path program = MakeRecorder(folder_ / "a b" / "程序", record_);
  // Blanks, an empty string, quotes, backslashes, $(...) and * would each be split, dropped,
  // expanded or run by a shell; the record must match byte for byte and no pwned file may appear.
  const std::vector<std::string> args = {"uninstall", "with blank",     "晨报 2011.KXW",
                                         "",          "$(touch pwned)", "\"quoted\" \\ 'single'",
                                         "*"};
  // Starts at -2 so that the expected 0 can only come from the call.
  int exitCode = -2;
  ASSERT_TRUE(win::StartProcess(program, args, true, &exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(ReadFile(record_), Joined(args));
  EXPECT_FALSE(fs::exists(folder_ / "pwned"));
}

TEST_F(ProcessStartTest, WithoutWaitTheProgramRunsOnItsOwn) {
  const fs::path gate = folder_ / "gate";
  const fs::path program = folder_ / "slow";
  WriteFile(program, "#!/bin/sh\nwhile [ ! -e '" + gate.string() +
                         "' ]; do sleep 0.05; done\n"
                         "echo done > '" +
                         record_.string() +
                         ".part'\n"
                         "mv '" +
                         record_.string() + ".part' '" + record_.string() + "'\n");
  chmod(program.c_str(), 0755);
  // The program blocks until the gate file exists, so the call returning while no record exists
  // shows that it did not wait.
  ASSERT_TRUE(win::StartProcess(program, {}, false));
  EXPECT_FALSE(fs::exists(record_));             // it waits for the gate: the call did not
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // not our child: nothing to reap
  // Opening the gate lets the program finish; AwaitFile then polls for the renamed record.
  WriteFile(gate, "");
  EXPECT_EQ(AwaitFile(record_), "done\n");
}

TEST_F(ProcessStartTest, ExitCodeOfAWaitedProgram) {
  int exitCode = 0;
  // A bare name is searched for on PATH, and the exit status 3 comes back through exitCode.
  ASSERT_TRUE(win::StartProcess("sh", {"-c", "exit 3"}, true, &exitCode));
  EXPECT_EQ(exitCode, 3);
}

TEST_F(ProcessStartTest, MissingOrNonExecutableProgramIsNotStarted) {
  EXPECT_FALSE(win::StartProcess((folder_ / "missing").string(), {}, true));
  EXPECT_FALSE(win::StartProcess((folder_ / "missing").string(), {}, false));
  // plain gets no chmod, unlike the recorders, and is expected to be refused even though it starts
  // with a shebang.
  WriteFile(folder_ / "plain", "#!/bin/sh\n");
  EXPECT_FALSE(win::StartProcess((folder_ / "plain").string(), {}, false));
  EXPECT_FALSE(win::StartProcess("no-such-program-here", {}, true));
  EXPECT_EQ(win::FindProgram("sh").substr(0, 1), "/");
}

TEST(CommandLineTest, SplitReadsQuotesAndBackslashes) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"\"/opt/a b/Pagrin\" \"%1\"", {"/opt/a b/Pagrin", "%1"}},
      {"/opt/Pagrin /p \"%1\"", {"/opt/Pagrin", "/p", "%1"}},
      {"  a\t\tb  ", {"a", "b"}},
      {"\"\"", {""}},
      {"a\\b \"c\\\\\" \"d\\\"e\"", {"a\\b", "c\\", "d\"e"}},
      {"ab\"c d\"e", {"abc de"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(win::SplitCommandLine(c.line), c.words) << c.line;
}

TEST(CommandLineTest, QuotedArgumentsReadBackUnchanged) {
  for (std::string arg :
       {"plain", "", "a b", "晨报 01.KXW", "ends\\", "a\\\"b", "\"", "x\\ y\\\\", "tab\there"}) {
    const std::vector<std::string> words =
        win::SplitCommandLine("prog " + win::QuoteArgument(arg) + " next");
    ASSERT_EQ(words.size(), 3u) << arg;
    EXPECT_EQ(words[1], arg);
  }
}

TEST(CommandLineTest, PlaceholdersTakeTheFile) {
  // %1 and %L take the file, %% gives one percent sign, %2 gives nothing, and a percent sign
  // before any other character stays as written.
  EXPECT_EQ(win::ExpandPlaceholders("%1", "/a b/x.KXW"), "/a b/x.KXW");
  EXPECT_EQ(win::ExpandPlaceholders("--file=%L", "f"), "--file=f");
  EXPECT_EQ(win::ExpandPlaceholders("100%%", "f"), "100%");
  EXPECT_EQ(win::ExpandPlaceholders("%2", "f"), "");
  EXPECT_EQ(win::ExpandPlaceholders("%x%", "f"), "%x%");
}

class RunFileTest : public ProcessStartTest {
 protected:
  void SetUp() override {
    // The desktop's opener is a stand-in first in PATH.
    MakeRecorder(folder_ / "bin" / "xdg-open", folder_ / "opened");
    // Putting bin first in PATH makes the recorder run instead of any xdg-open found later,
    // recording into opened.
    setenv("PATH", ((folder_ / "bin").string() + ":" + getenv("PATH")).c_str(), 1);
  }
};

TEST_F(RunFileTest, ProgramRunsWithItsArguments) {
  const fs::path program = MakeRecorder(folder_ / "dir with blank" / "BKXWDown.exe", record_);
  // The blanks around the path are trimmed, and the blank inside its folder name does not split it
  // into a program and an argument.
  EXPECT_TRUE(win::RunFile(" " + program.string() + " ", {"uninstall"}, true));
  EXPECT_EQ(ReadFile(record_), Joined({"uninstall"}));
}

TEST_F(RunFileTest, DocumentOpensInTheProgramOfItsType) {
  const fs::path reader = MakeRecorder(folder_ / "Reader dir" / "Pagrin", record_);
  win::FileType type;
  type.extension = ".KXW";
  type.typeId = "KXW.Doc";
  type.typeName = "Tessaly文档";
  type.program = reader.string();
  ASSERT_TRUE(win::RegisterFileTypeInTable(type));
  // The file ends in lower-case .kxw while the type is .KXW, so the lookup must ignore letter
  // case; the blank and the quotes in the name must reach the reader unchanged.
  const fs::path pack = folder_ / "my papers" / "晨报 \"1\".kxw";
  WriteFile((fs::create_directories(pack.parent_path()), pack), "pack");
  // The extra argument is not passed on: the reader gets only the document path, and opened stays
  // missing because the desktop opener is not used.
  EXPECT_TRUE(win::RunFile(pack.string(), {"ignored"}, true));
  EXPECT_EQ(ReadFile(record_), Joined({pack.string()}));
  EXPECT_FALSE(fs::exists(folder_ / "opened"));
}

TEST_F(RunFileTest, OtherFilesAndAddressesGoToTheDesktop) {
  const fs::path page = folder_ / "page.htm";
  WriteFile(page, "<html/>");
  EXPECT_TRUE(win::RunFile(page.string(), {}, true));
  EXPECT_EQ(ReadFile(folder_ / "opened"), Joined({page.string()}));
  EXPECT_TRUE(win::RunFile("http://example.invalid/a?b=1", {}, true));
  EXPECT_EQ(ReadFile(folder_ / "opened"), Joined({"http://example.invalid/a?b=1"}));
}

TEST_F(RunFileTest, ADocumentOpensByItsTypeAndNeverRunsEvenWhenItIsAProgram) {
  const fs::path reader = MakeRecorder(folder_ / "Reader" / "Pagrin", record_);
  ASSERT_TRUE(
      win::RegisterFileTypeInTable({".KXW", "KXW.Doc", "Tessaly文档", "", "", reader.string()}));
  const struct {
    std::string name;
    fs::path opener;
  } cases[] = {{"晨报.KXW", record_}, {"setup.exe", folder_ / "opened"}};
  for (const auto& c : cases) {
    // A document that is also a program, with its execute bit: it notes it ran.
    const fs::path document = MakeRecorder(folder_ / "MyData" / c.name, folder_ / "ran");
    EXPECT_TRUE(win::OpenDocument(document.string(), true)) << c.name;
    EXPECT_EQ(ReadFile(c.opener), Joined({document.string()})) << c.name;
    EXPECT_FALSE(fs::exists(folder_ / "ran")) << c.name;
  }
  // OpenDocument refuses a folder, a missing file and an address, while RunFile hands addresses to
  // the desktop.
  EXPECT_FALSE(win::OpenDocument((folder_ / "MyData").string(), true));
  EXPECT_FALSE(win::OpenDocument((folder_ / "missing.KXW").string(), true));
  EXPECT_FALSE(win::OpenDocument("http://example.invalid/a.KXW", true));
}

TEST_F(RunFileTest, NothingHappensForAnEmptyOrMissingFile) {
  EXPECT_FALSE(win::RunFile("", {}, true));
  EXPECT_FALSE(win::RunFile("   ", {}, true));
  EXPECT_FALSE(win::RunFile((folder_ / "missing.KXW").string(), {}, true));
  // Text that is neither an existing file nor an address is refused, and opened shows the desktop
  // was never called.
  EXPECT_FALSE(win::RunFile("not an address", {}, true));
  EXPECT_FALSE(fs::exists(folder_ / "opened"));
}

}  // namespace
