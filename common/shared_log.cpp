#include "common/shared_log.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kxw {
namespace {

// How often an append opens the log again after finding it moved away: a taker moves it at
// most once per take.
constexpr int kOpenAttempts = 100;

int LockFile(int fd, int operation) {
  int rc;
  do {
    rc = flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// True while `fd` is the file that `path` names.
bool StillNamed(int fd, const std::string& path) {
  struct stat opened = {};
  struct stat named = {};
  return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

SharedLogAppend::SharedLogAppend(const std::string& path) {
  if (path.empty()) return;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return;
    if (LockFile(fd, LOCK_EX) == 0 && StillNamed(fd, path)) {
      fd_ = fd;
      return;
    }
    close(fd);  // taken away between the open and the lock
  }
}

SharedLogAppend::~SharedLogAppend() {
  if (fd_ >= 0) close(fd_);  // closing the only descriptor drops the lock
}

bool SharedLogAppend::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool AppendToSharedLog(const std::string& path, std::string_view bytes) {
  SharedLogAppend append(path);
  return append.Write(bytes);
}

std::optional<std::string> TakeSharedLog(const std::string& path, const std::string& intake) {
  if (access(intake.c_str(), F_OK) != 0 && rename(path.c_str(), intake.c_str()) != 0)
    return std::nullopt;
  const int fd = open(intake.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // An append that opened the log before it was moved may still be writing: its bytes stay
  // in the intake for the next take.
  std::optional<std::string> bytes;
  if (LockFile(fd, LOCK_SH | LOCK_NB) == 0) {
    bytes.emplace();
    char buffer[16 * 1024];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) bytes.reset();
      if (n <= 0) break;
      bytes->append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  return bytes;
}

}  // namespace kxw
