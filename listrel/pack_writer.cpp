/*
 * Turns the listed files into one pack through Run, which must call ReadPages, BuildHeader and
 * WritePack in that order. ReadPages fixes every page's offset from the file count, streams each
 * page's scrambled data into a temporary file at that offset and fills the entries. BuildHeader
 * then uses the entries and the total length for the header and directory head. WritePack
 * scrambles the directory block, writes it behind the header at the start of the temporary file,
 * and renames the file to the pack's name. The writer flags, the shared page buffer, the random
 * engine and the log are held across these steps.
 */
#include "listrel/pack_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "common/ascii_case.h"
#include "common/codepage.h"
#include "common/scramble.h"
#include "common/text_ops.h"

namespace listrel {
namespace {

using kxw::PageEntry;

// Uses the reentrant localtime_r; every time stamp, the pack date and the document id come from
// here.
std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// Loops over partial writes and retries on EINTR; a write of zero bytes counts as failure, so the
// loop cannot spin.
bool WriteAll(int fd, const void* data, std::size_t length) {
  const auto* p = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = write(fd, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Zero-fills the whole field, then copies at most width - 1 bytes as cut by CutGbk, so the field
// always ends in at least one zero byte; width must be at least 1.
void StoreRaw(char* field, std::size_t width, std::string_view gbk) {
  std::memset(field, 0, width);
  std::string_view cut = kxw::CutGbk(gbk, width - 1);
  std::memcpy(field, cut.data(), cut.size());
}

}  // namespace

// The type word is upper-cased here, so "pdf" and "PDF" give the same type; each writer seeds its
// own engine from random_device.
PackWriter::PackWriter(std::string typeWord, std::string headerText1, std::string headerText2)
    : typeWord_(kxw::ToAsciiUpper(typeWord)),
      headerText1_(std::move(headerText1)),
      headerText2_(std::move(headerText2)),
      random_(std::random_device{}()) {}

void PackWriter::SetOutput(std::string path, int zoom) {
  outputPath_ = std::move(path);
  zoom_ = zoom;
}

// The path is not checked here; a file that cannot be read only shows as a failure line during
// Run.
bool PackWriter::AddFile(std::string path) {
  if (fileNames_.size() >= static_cast<std::size_t>(kxw::kMaxListedFiles)) return false;
  fileNames_.push_back(std::move(path));
  return true;
}

// Needs an exact match after upper-casing: "", "DJVU" and "JPEG" all fall through to the DjVu
// type.
std::int32_t PackWriter::DocumentTypeOf(const std::string& typeWord) {
  if (typeWord == "PDF") return kxw::kPdfFiles;
  if (typeWord == "JPG") return kxw::kJpegFiles;
  if (typeWord == "MUPDF") return kxw::kPdfFilesSecondRenderer;
  if (typeWord == "GIF") return kxw::kGifFiles;
  if (typeWord == "BMP") return kxw::kBmpFiles;
  return kxw::kDjvuInPack;
}

// Every page of a run gets the same code; the default branch covers the DjVu type.
std::int32_t PackWriter::EntryCodeOf(const std::string& typeWord) {
  switch (DocumentTypeOf(typeWord)) {
    case kxw::kPdfFiles:
      return 608;
    case kxw::kJpegFiles:
      return 508;
    case kxw::kPdfFilesSecondRenderer:
      return 408;
    case kxw::kGifFiles:
      return 308;
    case kxw::kBmpFiles:
      return 208;
    default:
      return 908;
  }
}

// BuildHeader needs the offsets and totalLength_ from ReadPages, and WritePack needs the header's
// directoryBase; afterwards the entries and the page buffer are released, while the log is
// returned.
std::string PackWriter::Run() {
  ReadPages();
  BuildHeader();
  WritePack();
  entries_.clear();
  pageBuffer_ = {};
  return log_;
}

// pageSize_ is reset first, so a file that cannot be opened leaves a size of 0.
bool PackWriter::ReadWholeFile(const std::string& path) {
  pageSize_ = 0;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // One byte more than the file, so that the end shows without growing the buffer.
    const std::size_t wanted = static_cast<std::size_t>(st.st_size) + 1;
    // The buffer is only ever grown, never shrunk, so after a large page it keeps its size for the
    // following ones.
    if (pageBuffer_.size() < wanted) pageBuffer_.resize(wanted);
  }
  bool ok = true;
  while (true) {
    // Growth for a non-regular file or one that grew while being read: an empty buffer becomes
    // 65536 bytes, then 196608 when that fills.
    if (pageBuffer_.size() == pageSize_) pageBuffer_.resize(pageSize_ * 2 + 65536);
    ssize_t n = read(fd, pageBuffer_.data() + pageSize_, pageBuffer_.size() - pageSize_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // End of file gives success; a read error gives false with whatever was read so far.
      ok = n == 0;
      break;
    }
    pageSize_ += static_cast<std::size_t>(n);
  }
  close(fd);
  return ok;
}

// The name is the pack's path plus ".part" and up to six random digits; O_EXCL never reuses an
// existing file, and only a name clash (EEXIST) is retried, up to 100 times, while any other error
// such as a missing or read-only folder gives up at once with temporaryFd_ at -1.
bool PackWriter::CreateTemporary() {
  if (outputPath_.empty()) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath_ = outputPath_ + ".part" + std::to_string(random_() % 1000000);
    temporaryFd_ = open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (temporaryFd_ >= 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// Acts only while a descriptor is open; WritePack sets it to -1 before renaming, so a pack that
// was renamed is never unlinked here.
void PackWriter::DiscardTemporary() {
  if (temporaryFd_ >= 0) {
    close(temporaryFd_);
    unlink(temporaryPath_.c_str());
    temporaryFd_ = -1;
  }
}

// The stamp buffer holds "HH:MM:SS" plus two blanks and the terminating zero.
void PackWriter::Log(const std::string& text, bool blankLineBefore) {
  std::tm now = LocalNow();
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d  ", now.tm_hour, now.tm_min, now.tm_sec);
  log_ += blankLineBefore ? "\r\n\r\n" : "\r\n";
  log_ += stamp;
  log_ += text;
}

void PackWriter::LogFailedPage(std::size_t index) {
  char line[64];
  // The number is counted from 1: the page at index 1 logs page 2.
  std::snprintf(line, sizeof line, "提取第%zu页失败!", index + 1);
  Log(line, true);
}

void PackWriter::ReadPages() {
  Log("正在开始提取所有页面内容......", false);
  const std::size_t count = fileNames_.size();
  // Every entry starts zeroed, so a failed page keeps zero length and an all-zero prefix.
  entries_.assign(count, PageEntry{});
  std::uniform_int_distribution<std::int32_t> pageBase(kxw::kPageBaseMin, kxw::kPageBaseMax);
  const std::int32_t entryCode = EntryCodeOf(typeWord_);

  // Page data starts right after the header area and one entry per listed file; the tests expect
  // 668 + 52 per file, so three files put the first page at 824.
  std::int64_t offset = static_cast<std::int64_t>(kxw::kFirstDataOffsetBase) +
                        static_cast<std::int64_t>(sizeof(PageEntry) * count);
  // Without a place to write, the files are still read, so that the log tells which failed.
  writeFailed_ = !CreateTemporary() || lseek(temporaryFd_, offset, SEEK_SET) != offset;
  for (std::size_t i = 0; i < count; ++i) {
    PageEntry& entry = entries_[i];
    // Offset and index are set before the read, so a failed page points to where the next page
    // starts and has length 0.
    entry.dataOffset = static_cast<std::int32_t>(offset);
    entry.pageIndex = static_cast<std::int32_t>(i);
    entry.pageBase = pageBase(random_);
    entry.entryCode = entryCode;

    // A file shorter than the prefix counts as unreadable; a file of exactly the prefix length is
    // a valid page with no data bytes.
    const bool readable = ReadWholeFile(fileNames_[i]) && pageSize_ >= kxw::kPagePrefixLength;
    const std::int64_t dataLength =
        readable ? static_cast<std::int64_t>(pageSize_ - kxw::kPagePrefixLength) : 0;
    // A page that is missing, too short, or would push the pack past the format's 32-bit
    // offsets takes no room: it stays an empty page at the current offset.
    if (!readable || offset + dataLength > std::numeric_limits<std::int32_t>::max()) {
      LogFailedPage(i);
      continue;
    }
    // The prefix lives only in the entry; the data area gets just the bytes after it.
    std::memcpy(entry.prefix, pageBuffer_.data(), kxw::kPagePrefixLength);
    entry.dataLength = static_cast<std::int32_t>(dataLength);
    offset += dataLength;
    std::uint8_t* data = pageBuffer_.data() + kxw::kPagePrefixLength;
    // Scrambles in place; the key comes from this entry's random pageBase, which is stored in the
    // directory.
    kxw::ScrambleInto(data, data, static_cast<std::size_t>(dataLength),
                      entry.pageBase - kxw::kPageKeyOffset);
    // After the first write failure the remaining pages are still read and logged, but nothing
    // more is written.
    if (!writeFailed_) {
      writeFailed_ = !WriteAll(temporaryFd_, data, static_cast<std::size_t>(dataLength));
    }
  }
  // The offset past the last page is the pack's full length, later stored in the header and
  // directory head.
  totalLength_ = offset;
  Log("提取所有页面内容完成.....", true);
}

// Yields field 1 of the job file's text: empty when the path is empty, the file cannot be opened,
// or the text has fewer than two fields.
std::string PackWriter::PageTextOf(const std::string& jobFilePath) const {
  if (jobFilePath.empty()) return {};
  std::ifstream in(jobFilePath, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text.resize(std::strlen(text.c_str()));  // up to the first zero byte
  std::vector<std::string> parts = kxw::SplitText(text, kxw::kJobFieldSeparator);
  return parts.size() >= 2 ? parts[1] : std::string();
}

void PackWriter::StorePagePath(char* field, std::size_t width, std::size_t index) {
  const std::string path = PageTextOf(fileNames_[index]);
  // The reader tests this page file by the path stored here: a cut path names no file, and
  // the reader would wait for it for ever. Such a pack is not written.
  if (path.size() >= width) {
    LogFailedPage(index);
    pathRefused_ = true;
    return;
  }
  StoreRaw(field, width, path);
}

void PackWriter::BuildHeader() {
  header_ = kxw::PackHeader{};
  directoryHead_ = kxw::PackDirectoryHead{};
  const std::int32_t count = static_cast<std::int32_t>(entries_.size());
  const std::int32_t documentType = DocumentTypeOf(typeWord_);

  // Three or more pages: the length up to the third page's data; fewer: up to the end of the last
  // page, which equals the total; none: the total, which is then just the area before the page
  // data.
  if (count >= 3) {
    header_.leadingLength = entries_[2].dataOffset;
  } else if (count > 0) {
    header_.leadingLength = entries_.back().dataOffset + entries_.back().dataLength;
  } else {
    header_.leadingLength = static_cast<std::int32_t>(totalLength_);
  }
  header_.pageCount = directoryHead_.pageCount = count;
  header_.totalLength = directoryHead_.totalLength = static_cast<std::int32_t>(totalLength_);
  header_.documentType = directoryHead_.documentType = documentType;

  // Only non-DjVu types store page paths, taken from the first two listed files read as job files.
  if (documentType != kxw::kDjvuInPack) {
    if (count >= 1) StorePagePath(header_.pageText, sizeof header_.pageText, 0);
    if (count >= 2) {
      StorePagePath(directoryHead_.secondPageText, sizeof directoryHead_.secondPageText, 1);
    }
  }

  std::tm now = LocalNow();
  char date[40];  // room for any int the formats could give
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.tm_year + 1900, now.tm_mon + 1,
                now.tm_mday);
  // The id is the 14-digit local time followed by an unpadded number from 1 to 30000, so it is 15
  // to 19 characters long.
  std::uniform_int_distribution<int> idNumber(1, 30000);
  char documentId[40];
  std::snprintf(documentId, sizeof documentId, "%04d%02d%02d%02d%02d%02d%d", now.tm_year + 1900,
                now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec,
                idNumber(random_));

  StoreRaw(header_.idText, sizeof header_.idText, kxw::kPackIdText);
  StoreRaw(header_.name, sizeof header_.name, kxw::kPackIdText);
  StoreRaw(header_.spareText, sizeof header_.spareText, kxw::kPackIdText);
  // The two header texts go through StoreTextField, unlike the other text fields.
  kxw::StoreTextField(header_.text1, sizeof header_.text1, headerText1_);
  kxw::StoreTextField(header_.text2, sizeof header_.text2, headerText2_);
  StoreRaw(header_.date, sizeof header_.date, date);
  StoreRaw(header_.signature, sizeof header_.signature, kxw::kPackSignature);
  StoreRaw(header_.version, sizeof header_.version, kxw::kPackVersion);
  StoreRaw(header_.documentId, sizeof header_.documentId, documentId);
  header_.zoom = zoom_;
  header_.flag = 1;
  // The directory block's size (head plus one entry per page) plus the format's constant.
  header_.blockLengthField = static_cast<std::int32_t>(sizeof(kxw::PackDirectoryHead) +
                                                       sizeof(PageEntry) * entries_.size()) +
                             kxw::kBlockLengthOffset;
  std::uniform_int_distribution<std::int32_t> directoryBase(kxw::kDirectoryBaseMin,
                                                            kxw::kDirectoryBaseMax);
  // The random base here sets the key WritePack uses to scramble the directory block.
  header_.directoryBase = directoryBase(random_);

  StoreRaw(directoryHead_.version, sizeof directoryHead_.version, kxw::kPackVersion);
  StoreRaw(directoryHead_.idText, sizeof directoryHead_.idText, kxw::kPackIdText);
  StoreRaw(directoryHead_.documentId, sizeof directoryHead_.documentId, documentId);
}

void PackWriter::WritePack() {
  Log("正在写入文件.....", true);
  // The directory head and all entries form one block, scrambled as a whole.
  std::vector<std::uint8_t> block(sizeof(kxw::PackDirectoryHead) +
                                  sizeof(PageEntry) * entries_.size());
  std::memcpy(block.data(), &directoryHead_, sizeof directoryHead_);
  if (!entries_.empty()) {
    std::memcpy(block.data() + sizeof directoryHead_, entries_.data(),
                sizeof(PageEntry) * entries_.size());
  }
  kxw::ScrambleInto(block.data(), block.data(), block.size(),
                    header_.directoryBase - kxw::kDirectoryKeyOffset);

  // Short-circuits: after a failed temporary file or page write, or a refused path, nothing more
  // is written; the pages already streamed are then thrown away below.
  bool ok = !writeFailed_ && !pathRefused_ && lseek(temporaryFd_, 0, SEEK_SET) == 0 &&
            WriteAll(temporaryFd_, &header_, sizeof header_) &&
            WriteAll(temporaryFd_, block.data(), block.size());
  if (ok) {
    // The close result is checked as a write failure too; the descriptor is cleared before the
    // rename so that DiscardTemporary cannot remove the finished pack.
    ok = close(temporaryFd_) == 0;
    temporaryFd_ = -1;
    ok = ok && std::rename(temporaryPath_.c_str(), outputPath_.c_str()) == 0;
    // With the descriptor already cleared, DiscardTemporary would skip the file, so it is removed
    // here.
    if (!ok) unlink(temporaryPath_.c_str());
  }
  // Covers the case where the writes failed and the descriptor is still open: it is closed and the
  // temporary file removed.
  DiscardTemporary();
  // The last log line is the run's verdict: success or the creation failure.
  Log(ok ? "写入文件完成,制作成功完成." : "创建文件失败,制作失败,请检查要保存的文件名是否正确!.",
      true);
}

}  // namespace listrel
