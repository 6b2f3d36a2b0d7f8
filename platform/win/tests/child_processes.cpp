/*
 * Test helpers that start child processes and poll with a 60-second limit. ChildProcesses records
 * each started pid until Wait reaps it. Its destructor kills and reaps the rest, then copies the
 * error-file lines that match no trace prefix to stderr. SetErrorOutput affects only children
 * started after it.
 */
#include "platform/win/tests/child_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

extern char** environ;

namespace kxw::test {

bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& whileWaiting) {
  // Polls are 5 ms apart, plus the time whileWaiting itself takes.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (whileWaiting) whileWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void RunOnAnotherThread(const std::function<void()>& work,
                        const std::function<void()>& whileWaiting) {
  // The worker sets this flag while the calling thread polls it, so it must be atomic.
  std::atomic<bool> finished = false;
  std::thread worker([&] {
    work();
    finished = true;
  });
  WaitUntil([&] { return finished.load(); }, whileWaiting);
  worker.join();
}

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

ChildProcesses::~ChildProcesses() {
  for (pid_t pid : pids_) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // Filtering runs only after every child has been killed and reaped, so each file is complete; a
  // file that was never created yields no lines.
  for (const auto& [file, prefixes] : errorFiles_) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
      if (std::none_of(prefixes.begin(), prefixes.end(),
                       [&line](const std::string& prefix) { return line.starts_with(prefix); }))
        std::cerr << line << '\n';
  }
}

void ChildProcesses::SetErrorOutput(std::string file, std::vector<std::string> tracePrefixes) {
  errorOutput_ = std::move(file);
  if (errorOutput_.empty()) return;
  // A file registered twice keeps its first prefixes; naming it again only makes it the current
  // output.
  for (const auto& known : errorFiles_)
    if (known.first == errorOutput_) return;
  errorFiles_.emplace_back(errorOutput_, std::move(tracePrefixes));
}

pid_t ChildProcesses::Start(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> strings = {program};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into strings, so strings must stay alive until posix_spawn returns.
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 2 is reopened only in the child; this process's error output is untouched.
  if (!errorOutput_.empty())
    posix_spawn_file_actions_addopen(&actions, 2, errorOutput_.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  pids_.push_back(pid);
  return pid;
}

int ChildProcesses::Wait(pid_t pid, const std::function<void()>& whileWaiting) {
  int status = -1;
  // On timeout the status stays -1, yet the pid is still erased, so the destructor will neither
  // kill nor reap it.
  WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, whileWaiting);
  std::erase(pids_, pid);
  return status;
}

bool ChildProcesses::Running(pid_t pid) {
  siginfo_t info = {};
  // WNOWAIT leaves an ended child for Wait to reap; si_pid stays 0 while the child has not changed
  // state.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

}  // namespace kxw::test
