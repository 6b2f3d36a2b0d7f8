/*
 * Waits for Qt's global pool to finish its work, then polls this process's thread list until no
 * thread bears the pool's name or the limit passes.
 */
#include "platform/win/pooled_threads.h"

#include <QThreadPool>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace win {
namespace {

// The name Qt gives the threads of a pool, as the system lists them.
constexpr char kPooledThreadName[] = "Thread (pooled)";

bool AnyPooledThreadLeft() {
  std::error_code error;
  // Each entry of /proc/self/task is one thread of this process, its comm file holds the thread's
  // name, and a failed listing ends the scan as if no thread were left.
  for (std::filesystem::directory_iterator task("/proc/self/task", error), end;
       !error && task != end; task.increment(error)) {
    std::ifstream comm(task->path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == kPooledThreadName) return true;
  }
  return false;
}

}  // namespace

void EndPooledThreads(std::chrono::milliseconds limit) {
  QThreadPool::globalInstance()->waitForDone();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (AnyPooledThreadLeft() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace win
