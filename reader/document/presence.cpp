/*
 * Tests whether stretches of a file that is still downloading have arrived by reading them: any
 * all-zero 16 KiB block counts as missing. A KnownBlocks can remember blocks already seen holding
 * data, so later polls skip them. ReadOnlyFile wraps a raw descriptor for the status check and
 * positioned reads. IsRangeDownloaded walks the blocks, and the page-file helpers map a page path
 * into the pack's folder before checking the file and its marker.
 */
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
  // A failed open leaves fd_ negative; Status, Size and the destructor all check for that.
  explicit ReadOnlyFile(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // The file's status; false unless it is a regular file.
  bool Status(struct stat& st) const {
    return fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  }
  std::int64_t Size() const {
    struct stat st {};
    return Status(st) ? static_cast<std::int64_t>(st.st_size) : -1;
  }
  bool ReadAt(std::uint8_t* out, std::int64_t length, std::int64_t offset) const {
    while (length > 0) {
      // pread may return fewer bytes than asked, so the loop continues from where it stopped. It
      // retries on EINTR and treats end of file (0) or an error as failure.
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

bool KnownBlocks::IsKnown(std::int64_t block) const {
  return block >= 0 && block < static_cast<std::int64_t>(present_.size()) &&
         present_[static_cast<std::size_t>(block)];
}

void KnownBlocks::Remember(std::int64_t block) {
  // Returning early on a known block keeps count_ equal to the number of true entries.
  if (block < 0 || IsKnown(block)) return;
  if (block >= static_cast<std::int64_t>(present_.size()))
    present_.resize(static_cast<std::size_t>(block) + 1, false);
  present_[static_cast<std::size_t>(block)] = true;
  ++count_;
}

void KnownBlocks::Follow(dev_t device, ino_t inode, std::int64_t size) {
  const std::int64_t knownEnd = static_cast<std::int64_t>(present_.size()) * kPresenceBlock;
  // A different device or inode, or a file now shorter than the remembered blocks reach, clears
  // them all: with 3 blocks known (49152 bytes), a size of 40000 clears them.
  if (device != device_ || inode != inode_ || size < knownEnd) Clear();
  device_ = device;
  inode_ = inode;
}

void KnownBlocks::Clear() {
  present_.clear();
  count_ = 0;
}

bool IsRangeDownloaded(const std::string& path, std::int64_t offset, std::int64_t length,
                       KnownBlocks* known, const std::atomic<bool>* stop) {
  ReadOnlyFile file(path);
  struct stat st {};
  if (!file.Status(st)) return false;
  const std::int64_t size = static_cast<std::int64_t>(st.st_size);
  // Capping both at half of INT64_MAX keeps offset + length and the stretch arithmetic below from
  // overflowing.
  if (offset < 0 || length < 0 || offset > INT64_MAX / 2 || length > INT64_MAX / 2) return false;
  // Bytes past the file's end have not arrived, whatever the blocks before them hold.
  if (offset + length > size) return false;
  // Example: offset 20000, length 1000 gives start 16384 and count 3616 + 1000 + 16384 = 21000.
  // The stretch is then bytes 16384 to 37384, clipped below to the file's size.
  const std::int64_t start = offset - offset % kPresenceBlock;
  std::int64_t count = (offset - start) + length + kPresenceBlock;
  if (start + count > size) count = size - start;
  // An empty range at a block-aligned end of file clips count to 0 and counts as missing.
  if (count <= 0 || start > size) return false;
  if (known) known->Follow(st.st_dev, st.st_ino, size);

  // Runs of blocks not yet known are read a piece at a time; known whole blocks are skipped.
  std::vector<std::uint8_t> buffer;
  const std::int64_t end = start + count;
  std::int64_t pieceLimit = kPresenceBlock;
  for (std::int64_t at = start; at < end;) {
    const auto whole = [&](std::int64_t blockStart) { return blockStart + kPresenceBlock <= end; };
    // Only whole blocks can be skipped; a tail shorter than a block is never remembered, so it is
    // read on every test.
    if (known && whole(at) && known->IsKnown(at / kPresenceBlock)) {
      at += kPresenceBlock;
      continue;
    }
    // A piece grows from one block, so that a poll stopping at a missing block reads little.
    std::int64_t pieceEnd = at;
    // A piece stops at the next remembered whole block or at pieceLimit. pieceLimit doubles after
    // each piece, from 16 KiB up to 1 MiB (64 blocks).
    while (pieceEnd < end && pieceEnd - at < pieceLimit &&
           !(known && whole(pieceEnd) && known->IsKnown(pieceEnd / kPresenceBlock))) {
      pieceEnd = std::min(end, pieceEnd + kPresenceBlock);
    }
    // The stop flag is checked before every read, not during one.
    if (stop && stop->load()) return false;
    const std::int64_t piece = pieceEnd - at;
    buffer.resize(static_cast<std::size_t>(piece));
    if (!file.ReadAt(buffer.data(), piece, at)) return false;
    if (known) known->AddBytesRead(piece);
    for (std::int64_t block = 0; block < piece; block += kPresenceBlock) {
      const std::int64_t blockLength = std::min(kPresenceBlock, piece - block);
      // The first all-zero block ends the test; earlier whole blocks of this piece stay
      // remembered.
      if (AllZero(buffer.data() + block, blockLength)) return false;
      if (known && blockLength == kPresenceBlock) known->Remember((at + block) / kPresenceBlock);
    }
    at = pieceEnd;
    pieceLimit = std::min(kReadPiece, 2 * pieceLimit);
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
  // A path already in the pack's folder is kept as written (with "/" separators).
  if (folder == packFolder) return path;
  // With no pack folder, only the bare name is returned.
  if (packFolder.empty()) return name;
  return packFolder + "/" + name;
}

bool IsPageFilePresent(const std::string& pagePath, const std::string& packFolder) {
  const std::string path = PageFileInPackFolder(pagePath, packFolder);
  if (path.empty()) return false;
  // The marker and the page file must both have a length above 0; FileLength gives -1 for a file
  // that is missing or not regular.
  return FileLength(path + ".lid") > 0 && FileLength(path) > 0;
}

}  // namespace pagrin
