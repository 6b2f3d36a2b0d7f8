// Test help: programs started as child processes of the test and waiting with a limit.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kxw::test {

// Polls `done`, running `whileWaiting` (or sleeping a little) between polls, until it holds;
// false when it did not within a generous limit.
bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& whileWaiting = {});

// Runs `work` on another thread, running `whileWaiting` here until it is done (so that this
// thread can serve what the work asks of it).
void RunOnAnotherThread(const std::function<void()>& work,
                        const std::function<void()>& whileWaiting);

// True when a wait status says the process exited with `code`.
bool ExitedWith(int status, int code);

// Programs started by a test; the ones still running are killed when the object goes.
class ChildProcesses {
 public:
  ChildProcesses() = default;
  ~ChildProcesses();
  ChildProcesses(const ChildProcesses&) = delete;
  ChildProcesses& operator=(const ChildProcesses&) = delete;

  // Starts the program with the arguments and this process's environment; -1 on failure.
  pid_t Start(const std::string& program, const std::vector<std::string>& args);
  // The programs started from now on append their error output (where Qt writes its trace
  // categories) to `file`; an empty name leaves it as this process's. Once the programs have
  // ended, the file's lines that start with none of `tracePrefixes` (a sanitizer's report, a
  // warning) are passed on to this process's error output.
  void SetErrorOutput(std::string file, std::vector<std::string> tracePrefixes = {});
  // The wait status once the process has ended (-1 when it did not end in time).
  int Wait(pid_t pid, const std::function<void()>& whileWaiting = {});
  // Whether the process still runs; an ended one is left to Wait.
  static bool Running(pid_t pid);

 private:
  std::vector<pid_t> pids_;
  std::string errorOutput_;
  std::vector<std::pair<std::string, std::vector<std::string>>> errorFiles_;  // file, prefixes
};

}  // namespace kxw::test
