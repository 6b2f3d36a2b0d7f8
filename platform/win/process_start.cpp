/*
 * Starts programs from an argument vector. FindProgram resolves the name through PATH; a waited
 * start uses posix_spawn and waitpid, and a detached one a double fork whose grandchild loses its
 * parent at once. Both give the new program an empty signal mask and the default SIGPIPE action,
 * so this process's mask and SIGPIPE handling are not inherited.
 */
#include "platform/win/process_start.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace win {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

int WaitFor(pid_t pid) {
  int status = 0;
  // An interrupted waitpid is retried; any other failure, or an end by a signal, gives -1 in place
  // of an exit code.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs in the new process between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecInChild(const char* path, char* const* argv, int errorPipe) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &byDefault, nullptr);
  execve(path, argv, environ);
  const int error = errno;
  // The failed execve's errno goes to the starter through the pipe; after a good exec the write
  // end, being close-on-exec, is closed and nothing is written.
  [[maybe_unused]] ssize_t ignored = write(errorPipe, &error, sizeof error);
  _exit(127);
}

// Starts the program as a grandchild that the system adopts at once: the child forks it and
// ends. The grandchild reports a failed exec through a pipe that closes on a good one.
bool StartDetached(const char* path, char* const* argv) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    const pid_t grandchild = fork();
    if (grandchild == 0) ExecInChild(path, argv, pipeFds[1]);
    // The child exits 0 only when the grandchild was forked, so a nonzero status tells the parent
    // that fork failed.
    _exit(grandchild < 0 ? 1 : 0);
  }
  // The parent closes its own write end, so read sees end of file once the grandchild's copy
  // closes by exec or exit.
  close(pipeFds[1]);
  bool started = false;
  if (child > 0 && WaitFor(child) == 0) {
    int error = 0;
    ssize_t n;
    do {
      n = read(pipeFds[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    // Zero bytes means the exec succeeded; any bytes read are the grandchild's errno.
    started = n == 0;
  }
  close(pipeFds[0]);
  return started;
}

}  // namespace

std::string FindProgram(std::string_view name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string_view::npos) return std::string(name);
  const char* pathVar = getenv("PATH");
  const std::string_view path = pathVar && *pathVar ? pathVar : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The "<=" visits the empty entry after a trailing ":", so "/bin:" tries "/bin" and then "." (an
  // empty entry means the current folder).
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string_view::npos) end = path.size();
    std::string folder(path.substr(start, end - start));
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + std::string(name);
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

bool StartProcess(const std::string& program, const std::vector<std::string>& args, bool wait,
                  int* exitCode) {
  const std::string path = FindProgram(program);
  if (path.empty()) return false;
  // Everything the new process needs is built before forking.
  std::vector<std::string> strings;
  strings.reserve(args.size() + 1);
  // argv[0] is the name as given, not the resolved path.
  strings.push_back(program);
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  if (!wait) return StartDetached(path.c_str(), argv.data());

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipeOnly);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) return false;
  const int code = WaitFor(pid);
  if (exitCode) *exitCode = code;
  return true;
}

}  // namespace win
