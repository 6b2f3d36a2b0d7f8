// Reads a document pack: header, directory and pages. Opening checks the whole layout
// before anything is used; pages are read on demand, each call opening the file anew, so
// that several threads may read pages of one pack at once, also while it still downloads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/pack_format.h"

namespace kxw {

enum class PackError {
  kNone,
  kCannotOpen,  // the file cannot be opened for reading
  kBadFormat,   // the layout is not a pack's (or is cut short)
};

class PackReader {
 public:
  // Reads and checks the header and directory. A pack is refused as kBadFormat when its
  // directory block is shorter than its head or longer than 102,400 bytes, cannot be read
  // whole, holds fewer entries than the header's page count, has an id text that differs
  // from the header's, no pages, or more pages in its head than the header counts. A block
  // longer than its entries need is read as far as they go. An entry whose range is
  // negative or passes the header's total length is kept, but only its own page fails:
  // see IsPageRangeValid.
  static std::optional<PackReader> Open(const std::string& path, PackError* error = nullptr);

  const std::string& path() const { return path_; }
  const PackHeader& header() const { return header_; }
  const PackDirectoryHead& directoryHead() const { return directoryHead_; }
  const std::vector<PageEntry>& entries() const { return entries_; }

  // The directory block's parameter and each page's, as derived from their stored bases.
  static int DirectoryParameter(const PackHeader& header);
  static int PageParameter(const PageEntry& entry);

  // Whether page `index` has an entry whose data range can lie in the pack: offset and
  // length not negative, and their end within the header's total length. A page without one
  // never arrives and is never read.
  bool IsPageRangeValid(std::size_t index) const;

  // The bytes of page `index`: its prefix followed by its unscrambled data. Nothing when the
  // index is out of range, its range is not valid, or the data is not (yet) in the file.
  std::optional<std::vector<std::uint8_t>> ReadPage(std::size_t index) const;
  // The same bytes, cut after `maxBytes` (prefix included); the same cases give nothing.
  std::optional<std::vector<std::uint8_t>> ReadPageStart(std::size_t index,
                                                         std::size_t maxBytes) const;

 private:
  std::string path_;
  PackHeader header_{};
  PackDirectoryHead directoryHead_{};
  std::vector<PageEntry> entries_;
};

}  // namespace kxw
