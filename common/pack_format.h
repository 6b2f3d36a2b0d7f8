// The document pack (".KXW"): a plain 404-byte header, one scrambled directory block (a
// 264-byte head and one 52-byte entry per page) and each page's data, scrambled by itself.
// Integers are 32-bit little-endian; texts are GBK, zero-terminated inside their fields.
//
//   offset 0                 PackHeader
//   offset 404               PackDirectoryHead + N x PageEntry   (scrambled as one block)
//   offset 668 + 52 x N      data of page 0, page 1, ... page N-1 (each scrambled)
//
// A page's bytes are its entry's 30-byte prefix followed by its unscrambled data.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kxw {

static_assert(std::endian::native == std::endian::little, "packs are little-endian");

struct PackHeader {
  std::int32_t leadingLength;  // end of the second page's data (of the only page's, for one)
  char idText[20];             // "NotFind"; must equal the directory head's copy
  char name[30];               // publication name, "NotFind" from the writer
  char spareText[10];
  char pageText[200];  // first page file's path, or a tone text
  char text1[20];
  char text2[30];
  char date[12];       // "%04d-%02d-%02d"
  char signature[20];  // "AboutKXWSoft"
  char version[10];    // "VER 2.0"
  std::int32_t pageCount;
  std::int32_t totalLength;   // the file's length
  std::int32_t documentType;  // see DocumentType
  char documentId[20];
  std::int32_t zoom;              // initial zoom in percent
  std::int32_t flag;              // 1
  std::int32_t blockLengthField;  // directory block length + kBlockLengthOffset
  std::int32_t directoryBase;     // directory scrambler parameter + kDirectoryKeyOffset
};

struct PackDirectoryHead {
  char version[10];
  char idText[22];  // copy of the header's id text
  std::int32_t pageCount;
  std::int32_t totalLength;
  std::int32_t documentType;
  char secondPageText[200];  // second page file's path
  char documentId[20];
};

struct PageEntry {
  unsigned char prefix[30];  // the page's first 30 bytes, as they are
  char reserved[2];
  std::int32_t dataOffset;  // absolute offset of the page's data
  std::int32_t dataLength;  // the page's length less 30
  std::int32_t pageIndex;
  std::int32_t pageBase;  // page scrambler parameter + kPageKeyOffset
  std::int32_t entryCode;
};

static_assert(sizeof(PackHeader) == 404);
static_assert(sizeof(PackDirectoryHead) == 264);
static_assert(sizeof(PageEntry) == 52);
static_assert(offsetof(PackHeader, pageCount) == 356);
static_assert(offsetof(PackHeader, documentId) == 368);
static_assert(offsetof(PackHeader, directoryBase) == 400);
static_assert(offsetof(PackDirectoryHead, pageCount) == 32);
static_assert(offsetof(PackDirectoryHead, secondPageText) == 44);
static_assert(offsetof(PageEntry, dataOffset) == 32);
static_assert(offsetof(PageEntry, entryCode) == 48);

// Document types and the entry codes that go with them.
enum DocumentType : std::int32_t {
  kDjvuInPack = 121,  // pages are DjVu data inside the pack
  kPdfFiles = 221,    // PDF page files beside the pack, built-in renderer
  kJpegFiles = 321,
  kPdfFilesSecondRenderer = 421,
  kGifFiles = 521,
  kBmpFiles = 621,
};

inline constexpr std::size_t kPagePrefixLength = 30;
inline constexpr std::size_t kDirectoryEntriesOffset = sizeof(PackDirectoryHead);
inline constexpr std::size_t kFirstDataOffsetBase = sizeof(PackHeader) + sizeof(PackDirectoryHead);

// The directory block of a pack that can be opened holds at most 1,964 pages.
inline constexpr std::int64_t kMaxDirectoryBlockLength = 102400;
// The writer's capacity.
inline constexpr int kMaxListedFiles = 10000;

// Constants of the format, shared by writer and reader; packs written with other values
// cannot be read. A scrambler parameter P is a stored base less its key offset; the writer
// draws bases from the ranges below (P from 40 to 127 for pages, 60 to 120 for the block).
inline constexpr std::int32_t kBlockLengthOffset = 1437;
inline constexpr std::int32_t kDirectoryKeyOffset = 5120;
inline constexpr std::int32_t kPageKeyOffset = 7168;
inline constexpr std::int32_t kDirectoryBaseMin = kDirectoryKeyOffset + 60;
inline constexpr std::int32_t kDirectoryBaseMax = kDirectoryKeyOffset + 120;
inline constexpr std::int32_t kPageBaseMin = kPageKeyOffset + 40;
inline constexpr std::int32_t kPageBaseMax = kPageKeyOffset + 127;

inline constexpr char kPackIdText[] = "NotFind";
inline constexpr char kPackSignature[] = "AboutKXWSoft";
inline constexpr char kPackVersion[] = "VER 2.0";
// Separator of the fields of a page job file.
inline constexpr char kJobFieldSeparator[] = "####";

}  // namespace kxw
