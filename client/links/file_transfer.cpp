/*
 * Saves text to a file by writing a new, uniquely named file beside it and renaming it over the
 * target, and downloads an address into a file. The download checks the reply from GetText and,
 * when it passes, saves it converted to GBK through the same save path. `done` hears the outcome
 * either way.
 */
#include "client/links/file_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "client/links/links_file.h"
#include "client/portal/browser_events.h"
#include "common/codepage.h"

namespace harrowen {
namespace {

// Loops because write may take only part of the bytes. An interrupted call (EINTR) is retried; any
// other error gives false.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool SaveTextFile(const std::string& path, const std::string& text) {
  if (path.empty()) return false;
  // A new file beside the target, created with the usual permissions (the umask applies);
  // a replaced file keeps its own.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  // Names the new file "<path>.new<pid>-<n>". O_EXCL makes an existing name fail with EEXIST, and
  // the loop then tries the next number, up to 100 times. Any other open error gives up at once.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = path + ".new" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  struct stat old;
  // When the target exists, the new file takes its permission bits. When stat fails (no old file),
  // the umask-based mode stays.
  bool ok = ::stat(path.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, text) && ::fsync(fd) == 0;
  // close runs even after a failed write or fsync, and its own failure also fails the save.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  // Any failure removes the new file, so the target is left untouched.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

ServiceCall DownloadToFile(const std::string& address, const std::string& path,
                           std::function<void(bool saved, const std::string& cause)> done) {
  return GetText(address, [path, done = std::move(done)](const HttpTextResult& reply) {
    // The checks run in order: transport failure, a reply that is blank after trimming, the
    // browser's error page, then the write. Only the last path reports true.
    if (!reply.ok) return done(false, reply.cause);
    if (TrimLinkText(reply.body).empty()) return done(false, "the reply is empty");
    if (reply.body.find(kBrowserErrorText) != std::string::npos)
      return done(false, "the reply is the browser's error page");
    if (!SaveTextFile(path, kxw::ToGbk(reply.body))) return done(false, "the file was not written");
    done(true, {});
  });
}

}  // namespace harrowen
