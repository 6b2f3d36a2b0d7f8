// Packs for the document's tests, written by Listrel's own writer, and the two ways a
// download engine lays a pack down on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/pack_format.h"

namespace pagrin::test {

// A pack with its pages inside (type 121) holding pages of the given sizes, each filled with
// bytes that never leave a 16 KiB block all zero. The page files are kept beside it as
// "<pack>.page<i>" so that tests can compare.
std::string MakeInsidePack(const std::filesystem::path& pack,
                           const std::vector<std::size_t>& pageSizes, int zoom = 360);

// A pack of page files ("PDF" type) naming `pageFiles` (full paths, not created here) through
// job files, as the web page download control writes it; `jobTail` follows each job text.
std::string MakePageFilePack(const std::filesystem::path& pack,
                             const std::vector<std::string>& pageFiles,
                             const std::string& jobTail = "");

kxw::PackHeader ReadHeader(const std::string& pack);
// Rewrites the header in place.
void WriteHeader(const std::string& pack, const kxw::PackHeader& header);

std::string ReadBytes(const std::string& path);

// A pack arriving through BitTorrent: a file of its full length, all zero, filled piece by
// piece in random order.
class SparseDownload {
 public:
  SparseDownload(std::string source, std::string target, std::int64_t pieceSize, unsigned seed);
  // Writes the next piece; false when every piece is in place.
  bool Next();
  // True when every byte of [start, end) has been written.
  bool Covers(std::int64_t start, std::int64_t end) const;
  bool Covers(std::int64_t end) const { return Covers(0, end); }
  std::int64_t Length() const { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::string bytes_;
  std::string target_;
  std::int64_t pieceSize_;
  std::vector<std::int64_t> order_;
  std::vector<bool> written_;
  std::size_t next_ = 0;
};

// A pack arriving through HTTP: a file that grows in order, by `step` bytes at a time.
class GrowingDownload {
 public:
  GrowingDownload(std::string source, std::string target, std::int64_t step);
  bool Next();
  std::int64_t Written() const { return written_; }
  std::int64_t Length() const { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::string bytes_;
  std::string target_;
  std::int64_t step_;
  std::int64_t written_ = 0;
};

}  // namespace pagrin::test
