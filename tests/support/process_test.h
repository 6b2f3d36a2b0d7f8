// The fixture of tests that run whole programs as child processes: a private folder, the
// programs started (those still running are killed when the test ends), a message log in place
// of every message box (so that none blocks a program), and a trace file that the program under
// test writes when an environment variable names it. Header only; its programs link
// win_window_test_support for the child processes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/win/tests/child_processes.h"
#include "tests/support/test_folder.h"

namespace kxw::test {

class ProcessTest : public ::testing::Test {
 protected:
  // `traceVariable`: the environment variable through which the program finds its trace
  // file; `traceName` the file's name in the folder.
  ProcessTest(const char* traceVariable, const char* traceName)
      : trace_((folder_ / traceName).string()), messages_((folder_ / "messages").string()) {
    setenv(traceVariable, trace_.c_str(), 1);
    setenv("KXW_MESSAGE_LOG", messages_.c_str(), 1);
  }

  // The lines of the trace file (none while it does not exist).
  std::vector<std::string> Traced() const { return Lines(ReadFile(trace_)); }
  // The message log's text: one line a message shown, "title<TAB>text".
  std::string MessageLog() const { return ReadFile(messages_); }

  TempFolder folder_;
  const std::string trace_;
  const std::string messages_;
  ChildProcesses processes_;
};

}  // namespace kxw::test
