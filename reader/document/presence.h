// Presence of downloaded data, judged by content: a download engine fills a file in any
// order and leaves what has not arrived as zeros, so a 16 KiB block that is still all zero
// counts as missing. Files are opened anew for every test and only read.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace pagrin {

inline constexpr std::int64_t kPresenceBlock = 16384;

// The whole 16 KiB blocks of one file found holding data so far. Data that has arrived does
// not vanish, so such a block is never read again: a test that remembers blocks reads only
// those still missing (up to the first of them), and a poll's cost stays bounded however
// large the file grows. A file that is replaced or becomes shorter is forgotten.
class KnownBlocks {
 public:
  bool IsKnown(std::int64_t block) const;
  void Remember(std::int64_t block);
  // Forgets every block unless the file (device, inode) is the one remembered and is not
  // shorter than the blocks known; then remembers the file.
  void Follow(dev_t device, ino_t inode, std::int64_t size);
  void Clear();
  std::int64_t Count() const { return count_; }
  // Bytes read by the tests that used this memory (for measuring what a poll costs).
  std::int64_t BytesRead() const { return bytesRead_; }
  void AddBytesRead(std::int64_t bytes) { bytesRead_ += bytes; }

 private:
  std::vector<bool> present_;
  std::int64_t count_ = 0;
  std::int64_t bytesRead_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// True when the range lies inside the file and none of the 16 KiB blocks from the block
// holding `offset` to 16 KiB past the range's end (clipped to the file; blocks counted from
// that first block) is all zero. A range that passes the file's end, a missing file, an
// empty stretch or a failed read means missing. With `known`, whole blocks
// remembered there are not read again, and whole blocks found holding data are remembered
// (a block cut short by the stretch's end or the file's end is always read). A set `stop`
// ends the test between reads, as missing.
bool IsRangeDownloaded(const std::string& path, std::int64_t offset, std::int64_t length,
                       KnownBlocks* known = nullptr, const std::atomic<bool>* stop = nullptr);

// The length of a file, or -1 when it cannot be opened for reading.
std::int64_t FileLength(const std::string& path);

// Where the pack's reader looks for a page file: a path in another folder than the pack's is
// taken as the file of that name in the pack's folder ("\" counts as "/"). Empty when the
// name is empty, "." or "..".
std::string PageFileInPackFolder(const std::string& pagePath, const std::string& packFolder);

// A page file is present when it and its marker (its path + ".lid") are regular files with a
// length other than 0 (looked up through PageFileInPackFolder).
bool IsPageFilePresent(const std::string& pagePath, const std::string& packFolder);

}  // namespace pagrin
