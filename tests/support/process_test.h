// The fixture of tests that run whole programs as child processes: a private folder, the
// programs started (those still running are killed when the test ends), a message log in place
// of every message box (so that none blocks a program), and a trace file: one that the program
// under test writes when an environment variable names it, or the programs' error output with
// one developer trace category of theirs turned on. Header only; its programs link
// win_window_test_support for the child processes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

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

  TempFolder folder_;
  const std::string trace_;
  const std::string messages_;
  ChildProcesses processes_;

 private:
  std::string category_;  // "<category>: "
  std::string mark_;
};

}  // namespace kxw::test
