#include "reader/document/presence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace pagrin {
namespace {

// The stretch is read in pieces of whole blocks, so that a large range never needs one
// buffer of its own size.
constexpr std::int64_t kReadPiece = 64 * kPresenceBlock;

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool IsRegular() const {
    struct stat st {};
    return fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  }
  std::int64_t Size() const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
  }
  bool ReadAt(std::uint8_t* out, std::int64_t length, std::int64_t offset) const {
    while (length > 0) {
      const ssize_t n = pread(fd_, out, static_cast<std::size_t>(length), offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out += n;
      length -= n;
      offset += n;
    }
    return true;
  }

 private:
  int fd_;
};

bool AllZero(const std::uint8_t* bytes, std::int64_t length) {
  return std::all_of(bytes, bytes + length, [](std::uint8_t b) { return b == 0; });
}

}  // namespace

bool IsRangeDownloaded(const std::string& path, std::int64_t offset, std::int64_t length) {
  ReadOnlyFile file(path);
  const std::int64_t size = file.Size();
  if (size < 0) return false;
  if (offset < 0 || length < 0 || offset > INT64_MAX / 2 || length > INT64_MAX / 2) return false;
  const std::int64_t start = offset - offset % kPresenceBlock;
  std::int64_t count = (offset - start) + length + kPresenceBlock;
  if (start + count > size) count = size - start;
  if (count <= 0 || start > size) return false;

  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(count, kReadPiece)));
  for (std::int64_t done = 0; done < count;) {
    const std::int64_t piece = std::min(count - done, kReadPiece);
    if (!file.ReadAt(buffer.data(), piece, start + done)) return false;
    for (std::int64_t block = 0; block < piece; block += kPresenceBlock) {
      if (AllZero(buffer.data() + block, std::min(kPresenceBlock, piece - block))) return false;
    }
    done += piece;
  }
  return true;
}

std::int64_t FileLength(const std::string& path) { return ReadOnlyFile(path).Size(); }

std::string PageFileInPackFolder(const std::string& pagePath, const std::string& packFolder) {
  std::string path = pagePath;
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return {};
  if (folder == packFolder) return path;
  if (packFolder.empty()) return name;
  return packFolder + "/" + name;
}

bool IsPageFilePresent(const std::string& pagePath, const std::string& packFolder) {
  const std::string path = PageFileInPackFolder(pagePath, packFolder);
  if (path.empty()) return false;
  return FileLength(path + ".lid") > 0 && FileLength(path) > 0;
}

}  // namespace pagrin
