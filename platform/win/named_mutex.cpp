/*
 * Backs a cross-process mutex with a non-blocking exclusive flock on one lock file per name in the
 * runtime folder. The constructor opens the file and tries once, TryAcquire tries again, and
 * Release closes the descriptor, which drops the lock. The state goes from kFailed to
 * kAlreadyExists once the file is open, to kCreated once locked, and back to kFailed on release.
 */
#include "platform/win/named_mutex.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/user_paths.h"

namespace win {
namespace {

// A mutex name as one file-name component: letters, digits, ".", "-" and "_" stay, any
// other byte becomes "_".
std::string LockFileName(std::string_view name) {
  std::string file;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || (c == '.' && !file.empty());
    file += plain ? c : '_';
  }
  return file + ".lock";
}

}  // namespace

NamedMutex::NamedMutex(std::string_view name) {
  const std::string runtime = RuntimeDir();
  if (runtime.empty() || name.empty()) return;
  const std::string folder = runtime + "/mutex";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  path_ = folder + "/" + LockFileName(name);
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  state_ = State::kAlreadyExists;
  TryAcquire();
}

NamedMutex::~NamedMutex() { Release(); }

bool NamedMutex::TryAcquire() {
  if (state_ == State::kCreated) return true;
  if (fd_ < 0) return false;
  int rc;
  do {
    rc = flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    state_ = State::kCreated;
    return true;
  }
  // A lock held elsewhere leaves kAlreadyExists for a later retry; any other flock error marks the
  // mutex kFailed.
  if (errno != EWOULDBLOCK) state_ = State::kFailed;
  return false;
}

void NamedMutex::Release() {
  if (fd_ >= 0) close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
  if (state_ == State::kCreated) state_ = State::kFailed;
}

}  // namespace win
