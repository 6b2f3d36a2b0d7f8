// Writes one document pack from a list of files: each file's first 30 bytes go into its
// page entry, the rest, scrambled, is the page's data. One writer serves one run.
//
// Pages are streamed: each file is read, scrambled and written to a temporary file beside the
// pack at its offset (the directory's size is known from the count); the header and directory
// go in last, and the temporary file is renamed to the pack's name only when all is written.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/pack_format.h"

namespace listrel {

class PackWriter {
 public:
  PackWriter(std::string typeWord, std::string headerText1, std::string headerText2);

  void SetOutput(std::string path, int zoom);
  // False when the list is full (10,000 files).
  bool AddFile(std::string path);

  // Reads the pages, builds the header and writes the pack; answers the log of the run.
  // The pack appears under its name only once it has been written whole. A page file's path
  // that the header must hold (the first two job files') and that does not fit its field
  // whole is refused: that page's failure line, then the creation failure, and no pack.
  std::string Run();

  // The document type and entry code of a type word (already upper-cased).
  static std::int32_t DocumentTypeOf(const std::string& typeWord);
  static std::int32_t EntryCodeOf(const std::string& typeWord);

 private:
  void ReadPages();
  void BuildHeader();
  void WritePack();

  // Opens a new temporary file beside the pack; false when none can be created.
  bool CreateTemporary();
  // Reads one file whole into pageBuffer_; false when it cannot be opened or read.
  bool ReadWholeFile(const std::string& path);
  void DiscardTemporary();

  // Appends "\r\n" (or "\r\n\r\n" when `blankLineBefore`), the time and two blanks, and `text`.
  void Log(const std::string& text, bool blankLineBefore);
  // Logs that the page at `index` (from 0) could not be taken.
  void LogFailedPage(std::size_t index);
  // Stores the page file's path of the job file at `index` in a header field; a path that
  // does not fit the field whole refuses the pack.
  void StorePagePath(char* field, std::size_t width, std::size_t index);
  std::string PageTextOf(const std::string& jobFilePath) const;

  std::string typeWord_;
  std::string headerText1_;
  std::string headerText2_;
  std::string outputPath_;
  int zoom_ = 0;
  std::vector<std::string> fileNames_;

  kxw::PackHeader header_{};
  kxw::PackDirectoryHead directoryHead_{};
  std::vector<kxw::PageEntry> entries_;
  std::vector<std::uint8_t> pageBuffer_;  // the file being read, reused for every page
  std::size_t pageSize_ = 0;
  std::string temporaryPath_;
  int temporaryFd_ = -1;
  bool writeFailed_ = false;
  bool pathRefused_ = false;  // a page path did not fit its field: no pack is written
  std::int64_t totalLength_ = 0;
  std::string log_;
  std::mt19937 random_;
};

}  // namespace listrel
