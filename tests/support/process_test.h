// The fixture of tests that run whole programs as child processes: a private folder, the
// programs started (those still running are killed when the test ends), their error output
// with one developer trace category of theirs and the message boxes' category ("kxw.messages")
// turned on, and an answerer of the message boxes they show (确定 unless the test chooses
// otherwise). Header only; its programs link win_window_test_support for the child processes.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/tests/child_processes.h"
#include "platform/win/tests/message_box_answers.h"
#include "tests/support/test_folder.h"

namespace kxw::test {

// A developer trace category of the programs under test, and the start of the messages that a
// test follows (after the category's name and ": ").
struct CategoryTrace {
  const char* category;
  const char* mark;
};

class ProcessTest : public ::testing::Test {
 protected:
  // The programs started write their error output to the file `traceName`, with the
  // category's debug messages and those of the message boxes on.
  ProcessTest(CategoryTrace trace, const char* traceName)
      : trace_((folder_ / traceName).string()),
        category_(std::string(trace.category) + ": "),
        mark_(category_ + trace.mark) {
    setenv("QT_LOGGING_RULES",
           (std::string(trace.category) + ".debug=true;kxw.messages.debug=true").c_str(), 1);
    setenv("QT_MESSAGE_PATTERN", "%{category}: %{message}", 1);
    setenv("QT_FORCE_STDERR_LOGGING", "1", 1);
    // The rest of the programs' error output (a sanitizer's report) goes on to the test's.
    processes_.SetErrorOutput(trace_, {category_, kMessagesMark});
  }

  // The messages of the error output that start with the mark, without it.
  std::vector<std::string> Traced() const { return Marked(mark_, 0); }
  // The message boxes shown since the programs started (or since the last start of
  // StartWithForeignRuntimeFolders): a line "title<TAB>text" each.
  std::string MessageLog() const {
    std::string log;
    for (const std::string& line : Marked(kMessagesMark, messagesFrom_)) log += line + '\n';
    return log;
  }

  // Ends a program whose message box no other program can answer (it found no runtime folder
  // of its own to register the box in): only the user could.
  void EndWaitingForTheUser(pid_t pid) {
    EXPECT_TRUE(ChildProcesses::Running(pid));
    kill(pid, SIGKILL);
    processes_.Wait(pid);
  }

  // Starts `program` once for each way in which someone else can have made its runtime folder
  // first in the shared temporary folder: open to others, or a link to a folder of theirs. The
  // program is given no runtime folder of its own, so it takes the one named after its user id
  // there; `check` then gets the way's name, the process and that folder. The folder linked to
  // must stay empty.
  void StartWithForeignRuntimeFolders(
      const std::string& program,
      const std::function<void(const char* way, pid_t pid, const std::string& runtime)>& check) {
    namespace fs = std::filesystem;
    const std::string temp = (folder_ / "tmp").string();
    const std::string runtime = temp + "/kxw-" + std::to_string(geteuid());
    const std::string elsewhere = (folder_ / "elsewhere").string();
    fs::create_directories(elsewhere);
    const struct {
      const char* name;
      std::function<void()> make;
    } ways[] = {
        {"open to others",
         [&] {
           fs::create_directories(runtime);
           fs::permissions(runtime, fs::perms::all);
         }},
        {"a link", [&] { fs::create_directory_symlink(elsewhere, runtime); }},
    };
    const std::vector<const char*> names = {"KXW_RUNTIME_DIR", "XDG_RUNTIME_DIR", "TMPDIR"};
    std::vector<std::optional<std::string>> own;
    for (const char* name : names)
      own.push_back(getenv(name) ? std::optional<std::string>(getenv(name)) : std::nullopt);
    for (const auto& way : ways) {
      fs::remove_all(runtime);
      fs::create_directories(temp);
      way.make();
      messagesFrom_ = fs::exists(trace_) ? fs::file_size(trace_) : 0;
      unsetenv("KXW_RUNTIME_DIR");
      unsetenv("XDG_RUNTIME_DIR");
      setenv("TMPDIR", temp.c_str(), 1);
      const pid_t pid = processes_.Start(program, {});
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (own[i])
          setenv(names[i], own[i]->c_str(), 1);
        else
          unsetenv(names[i]);
      }
      check(way.name, pid, runtime);
      EXPECT_TRUE(fs::is_empty(elsewhere)) << way.name;
    }
  }

  TempFolder folder_;
  const std::string trace_;
  ChildProcesses processes_;
  win::test::MessageBoxAnswers messageBoxes_;

 private:
  static constexpr char kMessagesMark[] = "kxw.messages: ";

  // The lines of the error output from byte `from` on that start with `mark`, without it.
  std::vector<std::string> Marked(const std::string& mark, std::uintmax_t from) const {
    std::vector<std::string> marked;
    for (const std::string& line : Lines(ReadFile(trace_).substr(from)))
      if (line.starts_with(mark)) marked.push_back(line.substr(mark.size()));
    return marked;
  }

  const std::string category_;  // "<category>: "
  const std::string mark_;
  std::uintmax_t messagesFrom_ = 0;
};

}  // namespace kxw::test
