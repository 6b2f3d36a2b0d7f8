/*
 * Decides whether a pack that may still be downloading can be opened, and how far it has come, as
 * a Readiness. CheckPackReadiness checks the file's length and header block, then branches on the
 * document type. Packs holding their pages are tested by content over their leading part, or over
 * the whole file. Packs whose pages are separate files are opened, and their first two page files
 * are looked up. Progress is a percentage for the view; Ready sets it to -1.
 */
#include "reader/document/readiness.h"

#include <algorithm>
#include <fstream>

#include "common/codepage.h"
#include "common/pack_reader.h"
#include "reader/document/presence.h"

namespace pagrin {
namespace {

// A pack shorter than this cannot be tested.
constexpr std::int64_t kMinPackLength = 434;
constexpr std::int64_t kLeadingPresence = 49152;

Readiness Progress(int value) {
  Readiness r;
  r.progress = value;
  return r;
}

// Keeps the header read so far and always asks for the result to be reported.
Readiness Ready(Readiness r) {
  r.ready = true;
  r.progress = -1;
  r.reportProgress = true;
  return r;
}

bool ReadHeader(const std::string& path, kxw::PackHeader& header) {
  std::ifstream in(path, std::ios::binary);
  // The header is read raw in its in-memory layout; a file too short for it fails the read.
  return static_cast<bool>(in.read(reinterpret_cast<char*>(&header), sizeof header));
}

// The whole file has arrived: it reaches the header's total length and no block is missing.
bool IsComplete(const std::string& path, std::int64_t fileLength, std::int64_t totalLength,
                KnownBlocks* known) {
  return totalLength > 0 && fileLength >= totalLength &&
         IsRangeDownloaded(path, 0, totalLength, known);
}

Readiness CheckPagesInside(const std::string& path, std::int64_t fileLength, Readiness r,
                           KnownBlocks* known, const CompleteFileQuery& completeFile) {
  const kxw::PackHeader& h = r.header;
  const std::int64_t leading = h.leadingLength;
  const std::int64_t total = h.totalLength;
  if (leading <= 0 || leading > kMaxLeadingLength) {
    // Only the whole pack will do: read by the caller's query when it gives one.
    if (total > 0 && fileLength >= total) {
      const bool complete = completeFile ? completeFile(path, total).value_or(false)
                                         : IsComplete(path, fileLength, total, known);
      if (complete) return Ready(r);
    }
    // Progress stays 0 until the whole pack has arrived.
    r.progress = 0;
    return r;
  }
  if (!IsRangeDownloaded(path, 0, leading, known)) {
    // Progress counts the tenths of the leading part present from the start. With leading 100000,
    // if 10000, 20000 and 30000 pass and 40000 fails, progress is 30. Remembered blocks keep these
    // repeated tests cheap.
    int tenths = 0;
    for (int j = 1; j <= 10; ++j) {
      if (!IsRangeDownloaded(path, 0, j * (leading / 10), known)) break;
      tenths = j;
    }
    r.progress = 10 * tenths;
    return r;
  }
  // The leading part alone is not enough; ExtraRoom more bytes must follow it. For example,
  // leading 200000, total 500000 and 10 pages need a file length of at least 322880.
  if (fileLength >= leading + ExtraRoom(leading, h.pageCount, total)) return Ready(r);
  if (IsComplete(path, fileLength, total, known)) return Ready(r);
  // Leading part present but neither the extra room nor the whole pack: 95.
  r.progress = 95;
  return r;
}

Readiness CheckPageFiles(const std::string& path, const std::string& packFolder, Readiness r) {
  kxw::PackError error = kxw::PackError::kNone;
  const std::optional<kxw::PackReader> pack = kxw::PackReader::Open(path, &error);
  if (!pack) {
    // Only a bad-format failure is marked, and it gets no progress report; other failures report
    // 0.
    if (error == kxw::PackError::kBadFormat) r.badFormat = true;
    r.progress = 0;
    r.reportProgress = !r.badFormat;
    return r;
  }
  const auto pagePath = [](const char* field, std::size_t width) {
    return kxw::LoadTextField(field, width);
  };
  const kxw::PackHeader& h = pack->header();
  const kxw::PackDirectoryHead& head = pack->directoryHead();
  const bool first = IsPageFilePresent(pagePath(h.pageText, sizeof h.pageText), packFolder);
  const bool second =
      head.pageCount < 2 ||
      IsPageFilePresent(pagePath(head.secondPageText, sizeof head.secondPageText), packFolder);
  if (first && second) return Ready(r);
  // While a page file is missing, nothing is reported.
  r.reportProgress = false;
  return r;
}

}  // namespace

std::int64_t ExtraRoom(std::int64_t leadingLength, std::int32_t pageCount,
                       std::int64_t totalLength) {
  // Two pages or fewer need no extra room. Otherwise the extra room is 122880 when the pack runs
  // more than 122880 bytes past the leading part, else 3072.
  if (pageCount <= 2) return 0;
  return totalLength > leadingLength + 122880 ? 122880 : 3072;
}

Readiness CheckPackReadiness(const std::string& packPath, const std::string& packFolder,
                             KnownBlocks* known, const CompleteFileQuery& completeFile) {
  const std::int64_t fileLength = FileLength(packPath);
  if (fileLength < kMinPackLength) return Progress(0);
  Readiness r;
  // A file that a download engine has laid out but not yet filled reads as zeros here.
  if (!IsRangeDownloaded(packPath, 0, sizeof(kxw::PackHeader), known) ||
      !ReadHeader(packPath, r.header)) {
    return Progress(0);
  }
  const bool pagesInside = r.header.documentType == kxw::kDjvuInPack;
  // The first 48 KiB, or the whole of a pack that the header says is shorter.
  const std::int64_t firstPart =
      r.header.totalLength >= kMinPackLength
          ? std::min<std::int64_t>(kLeadingPresence, r.header.totalLength)
          : kLeadingPresence;
  // Only packs holding their pages need this first part present before the detailed check.
  if (pagesInside && !IsRangeDownloaded(packPath, 0, firstPart, known)) return Progress(0);
  // From here on, r.header holds the file's header, and the caller can rely on it.
  r.headerTaken = true;
  return pagesInside ? CheckPagesInside(packPath, fileLength, r, known, completeFile)
                     : CheckPageFiles(packPath, packFolder, r);
}

}  // namespace pagrin
