// The fixture of tests that run whole programs as child processes: a private folder, the
// programs started (those still running are killed when the test ends), a message log in place
// of every message box (so that none blocks a program), and a trace file: one that the program
// under test writes when an environment variable names it, or the programs' error output with
// one developer trace category of theirs turned on. Header only; its programs link
// win_window_test_support for the child processes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/tests/child_processes.h"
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
  // `traceVariable`: the environment variable through which the program finds its trace
  // file; `traceName` the file's name in the folder.
  ProcessTest(const char* traceVariable, const char* traceName)
      : trace_((folder_ / traceName).string()), messages_((folder_ / "messages").string()) {
    if (traceVariable) setenv(traceVariable, trace_.c_str(), 1);
    setenv("KXW_MESSAGE_LOG", messages_.c_str(), 1);
  }
  // The programs started write their error output to the file `traceName`, with the
  // category's debug messages on.
  ProcessTest(CategoryTrace trace, const char* traceName) : ProcessTest(nullptr, traceName) {
    category_ = std::string(trace.category) + ": ";
    mark_ = category_ + trace.mark;
    setenv("QT_LOGGING_RULES", (std::string(trace.category) + ".debug=true").c_str(), 1);
    setenv("QT_MESSAGE_PATTERN", "%{category}: %{message}", 1);
    setenv("QT_FORCE_STDERR_LOGGING", "1", 1);
    // The rest of the programs' error output (a sanitizer's report) goes on to the test's.
    processes_.SetErrorOutput(trace_, category_);
  }

  // The lines of the trace file (none while it does not exist); of the error output, the
  // messages that start with the mark, without it.
  std::vector<std::string> Traced() const {
    std::vector<std::string> lines = Lines(ReadFile(trace_));
    if (mark_.empty()) return lines;
    std::vector<std::string> marked;
    for (const std::string& line : lines)
      if (line.starts_with(mark_)) marked.push_back(line.substr(mark_.size()));
    return marked;
  }
  // The message log's text: one line a message shown, "title<TAB>text".
  std::string MessageLog() const { return ReadFile(messages_); }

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
      fs::remove(messages_);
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
  const std::string messages_;
  ChildProcesses processes_;

 private:
  std::string category_;  // "<category>: "
  std::string mark_;
};

}  // namespace kxw::test
