/*
 * Opens a pack by reading its plain header and then its scrambled directory block, checking each
 * size against the file before using it. PackReader keeps the header, the directory head and the
 * page entries in memory. Each page read reopens the file by its stored path, unscrambles the
 * page's data with that entry's parameter, and puts the entry's stored prefix in front of it.
 */
#include "common/pack_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/codepage.h"
#include "common/scramble.h"

namespace kxw {
namespace {

// Reads exactly `length` bytes at `offset`; false on a short read or an error.
bool ReadAt(int fd, void* buffer, std::size_t length, std::int64_t offset) {
  auto* out = static_cast<char*>(buffer);
  // pread leaves the descriptor's offset alone; a read interrupted by a signal is retried, and a
  // read of zero bytes (the end of the file) ends the loop with false.
  while (length > 0) {
    ssize_t n = pread(fd, out, length, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    length -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

class FileHandle {
 public:
  // A failed open leaves fd_ negative, which callers check and the destructor skips; Size gives -1
  // when fstat fails.
  explicit FileHandle(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~FileHandle() {
    if (fd_ >= 0) close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int fd() const { return fd_; }
  std::int64_t Size() const {
    struct stat st {};
    return fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
  }

 private:
  int fd_;
};

std::optional<PackReader> Fail(PackError* error, PackError what) {
  if (error) *error = what;
  return std::nullopt;
}

}  // namespace

int PackReader::DirectoryParameter(const PackHeader& header) {
  // The subtraction is done in 64 bits so that an extreme stored base cannot overflow; a base of
  // 5180 gives the parameter 60.
  return static_cast<int>(static_cast<std::int64_t>(header.directoryBase) - kDirectoryKeyOffset);
}

int PackReader::PageParameter(const PageEntry& entry) {
  return static_cast<int>(static_cast<std::int64_t>(entry.pageBase) - kPageKeyOffset);
}

std::optional<PackReader> PackReader::Open(const std::string& path, PackError* error) {
  FileHandle file(path);
  if (file.fd() < 0) return Fail(error, PackError::kCannotOpen);
  const std::int64_t fileSize = file.Size();

  PackReader pack;
  pack.path_ = path;
  if (fileSize < static_cast<std::int64_t>(sizeof(PackHeader)) ||
      !ReadAt(file.fd(), &pack.header_, sizeof pack.header_, 0)) {
    return Fail(error, PackError::kBadFormat);
  }
  const PackHeader& header = pack.header_;
  // For three pages the writer stores 264 + 3 x 52 + 1437 = 1857, which gives a block length of
  // 420.
  const std::int64_t blockLength =
      static_cast<std::int64_t>(header.blockLengthField) - kBlockLengthOffset;
  if (blockLength < static_cast<std::int64_t>(sizeof(PackDirectoryHead)) ||
      blockLength > kMaxDirectoryBlockLength ||
      static_cast<std::int64_t>(sizeof(PackHeader)) + blockLength > fileSize) {
    return Fail(error, PackError::kBadFormat);
  }
  // The entries follow the header's page count; bytes of the block after them are not read.
  const std::int64_t entryBytes =
      blockLength - static_cast<std::int64_t>(sizeof(PackDirectoryHead));
  // A 420-byte block leaves 156 bytes for entries, room for 3, so a page count of 4 is refused.
  if (header.pageCount < 0 ||
      entryBytes / static_cast<std::int64_t>(sizeof(PageEntry)) < header.pageCount) {
    return Fail(error, PackError::kBadFormat);
  }

  std::vector<std::uint8_t> block(static_cast<std::size_t>(blockLength));
  if (!ReadAt(file.fd(), block.data(), block.size(), sizeof(PackHeader))) {
    return Fail(error, PackError::kBadFormat);
  }
  // The block is unscrambled in place with one parameter, covering the head and the entries alike.
  ScrambleInto(block.data(), block.data(), block.size(), DirectoryParameter(header));
  std::memcpy(&pack.directoryHead_, block.data(), sizeof(PackDirectoryHead));
  const PackDirectoryHead& head = pack.directoryHead_;

  if (FieldBytes(header.idText, sizeof header.idText) !=
          FieldBytes(head.idText, sizeof head.idText) ||
      head.pageCount < 1 || head.pageCount > header.pageCount) {
    return Fail(error, PackError::kBadFormat);
  }

  pack.entries_.resize(static_cast<std::size_t>(header.pageCount));
  std::memcpy(pack.entries_.data(), block.data() + kDirectoryEntriesOffset,
              pack.entries_.size() * sizeof(PageEntry));
  if (error) *error = PackError::kNone;
  return pack;
}

bool PackReader::IsPageRangeValid(std::size_t index) const {
  if (index >= entries_.size()) return false;
  const PageEntry& entry = entries_[index];
  // The sum is done in 64 bits, so a large offset plus a large length cannot wrap around past the
  // total.
  const std::int64_t end = static_cast<std::int64_t>(entry.dataOffset) + entry.dataLength;
  return entry.dataOffset >= 0 && entry.dataLength >= 0 && end <= header_.totalLength;
}

std::optional<std::vector<std::uint8_t>> PackReader::ReadPage(std::size_t index) const {
  return ReadPageStart(index, SIZE_MAX);
}

std::optional<std::vector<std::uint8_t>> PackReader::ReadPageStart(std::size_t index,
                                                                   std::size_t maxBytes) const {
  if (!IsPageRangeValid(index)) return std::nullopt;
  const PageEntry& entry = entries_[index];
  FileHandle file(path_);
  if (file.fd() < 0) return std::nullopt;
  const std::int64_t end = static_cast<std::int64_t>(entry.dataOffset) + entry.dataLength;
  // While the pack still downloads, its data may not be in the file yet; a missing tail gives
  // nothing rather than a short page.
  if (end > file.Size()) return std::nullopt;

  // With maxBytes 100 and a 1000-byte page, 70 data bytes are read; with maxBytes 20, none are
  // read, and the 30-byte prefix is cut to 20 below.
  const std::size_t dataLength =
      std::min(static_cast<std::size_t>(entry.dataLength),
               maxBytes > kPagePrefixLength ? maxBytes - kPagePrefixLength : 0);
  std::vector<std::uint8_t> page(kPagePrefixLength + dataLength);
  std::memcpy(page.data(), entry.prefix, kPagePrefixLength);
  std::uint8_t* data = page.data() + kPagePrefixLength;
  if (!ReadAt(file.fd(), data, dataLength, entry.dataOffset)) return std::nullopt;
  ScrambleInto(data, data, dataLength, PageParameter(entry));
  page.resize(std::min(page.size(), maxBytes));
  return page;
}

}  // namespace kxw
