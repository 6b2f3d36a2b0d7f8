/*
 * Finds, prepares and empties the reader's render cache folder. PrepareFolder and EmptyFolder act
 * on the path itself through lstat and do not follow a link at that path. FolderSweeper renames a
 * cache folder aside and deletes the renamed copy on its own thread, so EmptyAndPrepare returns as
 * soon as a fresh folder is made. The queue, the running flag and the stopping flag share one
 * mutex and one condition variable. Wait and the destructor use them to learn when the thread is
 * idle or finished.
 */
#include "reader/document/temp_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "common/text_ops.h"
#include "platform/win/user_paths.h"

namespace pagrin {
namespace {

bool IsRealFolder(const std::string& path) {
  struct stat st {};
  // lstat is used rather than stat, so a symbolic link to a folder does not count as a folder.
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether a real folder stands directly inside `folder` (emptying leaves those in place).
bool HoldsFolders(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_directory(error) && !entry.is_symlink(error)) return true;
  }
  // An error while listing the folder also counts as holding folders. The caller then empties the
  // folder in place instead of renaming it.
  return static_cast<bool>(error);
}

// The number of the process that set `name` aside as a sibling of `base`
// ("<base>.old-<pid>-<n>"), or 0 when `name` is no such sibling.
pid_t SetAsideBy(const std::string& base, const std::string& name) {
  const std::string prefix = base + ".old-";
  if (name.rfind(prefix, 0) != 0) return 0;
  const std::string rest = name.substr(prefix.size());
  const std::size_t dash = rest.find('-');
  // The part before the first dash must be non-empty and digits only. For example,
  // "<base>.old-123-4" gives 123, while "<base>.old-x1-4" and "<base>.old--4" give 0.
  if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash)
    return 0;
  // stol throws when the number does not fit in a long, and that case also gives 0.
  try {
    return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
  } catch (const std::exception&) {
    return 0;
  }
}

// Signal 0 only checks whether the process exists. EPERM means it exists but belongs to another
// user, so it also counts as running.
bool IsRunning(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string ReaderTempFolder() {
  const std::string temp = win::TempDir();
  if (temp.empty()) {
    // Said once: every spread is then rendered from its pages each time it is shown.
    static std::once_flag told;
    std::call_once(told, [] {
      std::fprintf(stderr,
                   "Pagrin: no private temporary folder can be made (KXW_TEMP_DIR, "
                   "KXW_RUNTIME_DIR); the render cache is off\n");
    });
    return {};
  }
  return temp + "/FKXWTemp";
}

bool PrepareFolder(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat st {};
  if (lstat(folder.c_str(), &st) == 0) {
    // An existing folder is kept only when this user owns it and its mode can be set to 0700. A
    // folder owned by another user gives false.
    if (S_ISDIR(st.st_mode)) return st.st_uid == geteuid() && chmod(folder.c_str(), 0700) == 0;
    // Anything else at the path, including a link, is unlinked so that the folder can be made
    // there.
    if (unlink(folder.c_str()) != 0) return false;
  }
  // If mkdir fails, the path still succeeds when it is now a real folder, for example one made by
  // someone else in between.
  return mkdir(folder.c_str(), 0700) == 0 || IsRealFolder(folder);
}

void EmptyFolder(const std::string& folder) {
  if (folder.empty() || !IsRealFolder(folder)) return;
  kxw::ClearFolder(folder);
}

FolderSweeper::FolderSweeper() : thread_(&FolderSweeper::Loop, this) {}

FolderSweeper::~FolderSweeper() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void FolderSweeper::TakeLeftovers(const std::string& folder) {
  const std::filesystem::path path(folder);
  const std::string base = path.filename().string();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
    const pid_t pid = SetAsideBy(base, entry.path().filename().string());
    if (pid <= 0 || pid == getpid() || IsRunning(pid) || !IsRealFolder(entry.path().string()))
      continue;
    std::lock_guard guard(mutex_);
    waiting_.push_back(entry.path().string());
  }
  changed_.notify_all();
}

bool FolderSweeper::EmptyAndPrepare(const std::string& folder) {
  if (folder.empty()) return false;
  // Leftovers are searched for only on the first call, beside the first folder given.
  if (!leftoversTaken_) {
    leftoversTaken_ = true;
    TakeLeftovers(folder);
  }
  // A folder holding sub-folders is emptied in place. EmptyFolder leaves sub-folders behind, so
  // the sweeper's rmdir could not remove a renamed copy of it. Any other real folder is renamed
  // aside under a name made unique by the process number and a counter.
  if (IsRealFolder(folder) && HoldsFolders(folder)) {
    EmptyFolder(folder);
  } else if (IsRealFolder(folder)) {
    const std::string aside =
        folder + ".old-" + std::to_string(getpid()) + "-" + std::to_string(++renamed_);
    if (rename(folder.c_str(), aside.c_str()) == 0) {
      {
        std::lock_guard guard(mutex_);
        waiting_.push_back(aside);
      }
      changed_.notify_all();
    } else {
      // When the rename fails, the files are deleted here, on the caller's thread.
      EmptyFolder(folder);
    }
  }
  return PrepareFolder(folder);
}

void FolderSweeper::Wait() {
  std::unique_lock guard(mutex_);
  // Returns only when the queue is empty and no deletion is in progress. A folder already taken
  // off the queue still counts through running_.
  changed_.wait(guard, [this] { return waiting_.empty() && !running_; });
}

void FolderSweeper::Loop() {
  std::unique_lock guard(mutex_);
  for (;;) {
    // Wakes for new work or for a stop request. On a stop, queued folders are still deleted first,
    // because the loop returns only once the queue is empty.
    changed_.wait(guard, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping, nothing left
    const std::string folder = std::move(waiting_.front());
    waiting_.pop_front();
    running_ = true;
    // The lock is released during the deletion, so callers can queue more folders and Wait can
    // keep checking meanwhile.
    guard.unlock();
    EmptyFolder(folder);
    rmdir(folder.c_str());  // stays when something other than files was left in it
    guard.lock();
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace pagrin
