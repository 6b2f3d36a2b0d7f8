/*
 * Checks PackReader against packs built byte by byte here. HandMadePack lays out an unscrambled
 * header, then a directory block of head and 52-byte entries scrambled with parameter 77, then
 * each page's data scrambled with 50 plus its index. Tests damage the header, head or entries
 * before Bytes() serialises them, or cut the bytes afterwards. They then expect one of three
 * results: the whole pack refused with kBadFormat, one page refused, or every page read back equal
 * to the bytes given.
 */
#include "common/pack_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/scramble.h"
#include "tests/support/test_folder.h"

namespace kxw {
namespace {

// Builds pack bytes by hand from the layout, independently of the writer, so that a
// mistake shared by writer and reader would still show here.
struct HandMadePack {
  PackHeader header{};
  PackDirectoryHead head{};
  std::vector<PageEntry> entries;
  std::vector<std::string> pages;  // whole page bytes, prefix included

  // Each page's first 30 bytes go into its entry's prefix and only the rest into the data area, so
  // a 30-byte page has a data length of 0.
  explicit HandMadePack(std::vector<std::string> pageBytes) : pages(std::move(pageBytes)) {
    const int n = static_cast<int>(pages.size());
    // Page data follows the header, the directory head and n entries, which Bytes() writes in that
    // order, so 668 is the header and head together; three pages put the first data at 668 + 156 =
    // 824.
    std::int32_t offset = 668 + 52 * n;
    for (int i = 0; i < n; ++i) {
      PageEntry e{};
      std::memcpy(e.prefix, pages[i].data(), 30);
      e.dataOffset = offset;
      e.dataLength = static_cast<std::int32_t>(pages[i].size() - 30);
      e.pageIndex = i;
      // pageBase is kPageKeyOffset plus the parameter Bytes() scrambles this page with (50 + i),
      // as directoryBase is kDirectoryKeyOffset plus the directory's 77.
      e.pageBase = kPageKeyOffset + 50 + i;
      offset += e.dataLength;
      entries.push_back(e);
    }
    std::strcpy(header.idText, "NotFind");
    std::strcpy(head.idText, "NotFind");
    header.pageCount = head.pageCount = n;
    // Both totals are the end of the last page's data: pages of 100, 200 and 300 bytes end at 824
    // + 70 + 170 + 270 = 1334.
    header.totalLength = head.totalLength = offset;
    header.documentType = kDjvuInPack;
    // The block is the 264-byte head plus the entries, stored with kBlockLengthOffset added: two
    // pages give 368 plus the offset.
    header.blockLengthField = 264 + 52 * n + kBlockLengthOffset;
    header.directoryBase = kDirectoryKeyOffset + 77;
  }

  std::string Bytes() const {
    std::string block(reinterpret_cast<const char*>(&head), sizeof head);
    block.append(reinterpret_cast<const char*>(entries.data()), entries.size() * 52);
    // Scrambling keeps the length of every byte run, so the offsets computed above hold for the
    // scrambled bytes.
    auto scrambled = ScrambleBytes(block.data(), block.size(), 77);
    std::string out(reinterpret_cast<const char*>(&header), sizeof header);
    out.append(scrambled.begin(), scrambled.end());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      auto data = ScrambleBytes(pages[i].data() + 30, pages[i].size() - 30, 50 + int(i));
      out.append(data.begin(), data.end());
    }
    return out;
  }
};

std::string PageBytes(char fill, std::size_t size) {
  std::string page(size, fill);
  // Bytes step by 37 with position, so pages differ from one another and hold many values inside
  // the band the scrambler flips; the fill is overwritten.
  for (std::size_t i = 0; i < size; ++i) page[i] = static_cast<char>((i * 37 + fill) & 0xFF);
  return page;
}

TEST(PackReader, ReadsHandMadePack) {
  test::TempFolder folder;
  HandMadePack pack({PageBytes('a', 100), PageBytes('b', 30), PageBytes('c', 5000)});
  test::WriteFile(folder / "p.KXW", pack.Bytes());

  PackError error;
  auto reader = PackReader::Open((folder / "p.KXW").string(), &error);
  ASSERT_TRUE(reader);
  EXPECT_EQ(error, PackError::kNone);
  ASSERT_EQ(reader->entries().size(), 3u);
  EXPECT_EQ(reader->directoryHead().pageCount, 3);
  for (std::size_t i = 0; i < 3; ++i) {
    auto page = reader->ReadPage(i);
    ASSERT_TRUE(page);
    EXPECT_EQ(std::string(page->begin(), page->end()), pack.pages[i]) << i;
  }
  EXPECT_FALSE(reader->ReadPage(3));
}

TEST(PackReader, PageNotYetDownloadedIsNotRead) {
  test::TempFolder folder;
  HandMadePack pack({PageBytes('a', 100), PageBytes('b', 200)});
  std::string bytes = pack.Bytes();
  // Cutting 50 bytes ends the file inside page 1's 170 data bytes, as while a pack is still
  // downloading: the pack opens and page 0 stays whole.
  test::WriteFile(folder / "p.KXW", bytes.substr(0, bytes.size() - 50));  // still growing
  auto reader = PackReader::Open((folder / "p.KXW").string());
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->ReadPage(0));
  EXPECT_FALSE(reader->ReadPage(1));
}

TEST(PackReader, RefusesHostilePacks) {
  struct Case {
    const char* name;
    std::function<void(HandMadePack&)> damage;
    std::size_t cutTo = std::string::npos;
  } cases[] = {
      {"block shorter than its head",
       [](auto& p) { p.header.blockLengthField = 263 + kBlockLengthOffset; }},
      {"block longer than 102,400",
       [](auto& p) { p.header.blockLengthField = 102401 + kBlockLengthOffset; }},
      {"negative block length", [](auto& p) { p.header.blockLengthField = -5; }},
      {"block past the end of the file", [](auto& p) { p.header.blockLengthField += 52 * 1000; }},
      {"page count larger than the directory", [](auto& p) { p.header.pageCount = 3; }},
      {"page count smaller than the directory", [](auto& p) { p.header.pageCount = 1; }},
      {"negative page count", [](auto& p) { p.header.pageCount = -2; }},
      {"head page count zero", [](auto& p) { p.head.pageCount = 0; }},
      {"head page count above entries", [](auto& p) { p.head.pageCount = 3; }},
      {"id texts differ", [](auto& p) { std::strcpy(p.head.idText, "Other"); }},
      {"truncated inside the header", [](auto&) {}, 200},
      {"truncated inside the directory", [](auto&) {}, 500},
      {"empty file", [](auto&) {}, 0},
  };
  // The error starts at kNone so that Open must set kBadFormat itself; cutting to 500 lands inside
  // the directory, which ends at 668 + 104 = 772.
  for (const auto& c : cases) {
    test::TempFolder folder;
    HandMadePack pack({PageBytes('a', 100), PageBytes('b', 200)});
    c.damage(pack);
    std::string bytes = pack.Bytes();
    if (c.cutTo != std::string::npos) bytes.resize(c.cutTo);
    test::WriteFile(folder / "bad.KXW", bytes);
    PackError error = PackError::kNone;
    EXPECT_FALSE(PackReader::Open((folder / "bad.KXW").string(), &error)) << c.name;
    EXPECT_EQ(error, PackError::kBadFormat) << c.name;
  }
}

// Faults of one entry, or of a field that only one entry disagrees with, cost that page
// alone: the pack opens and every other page reads as before.
TEST(PackReader, ADamagedEntryFailsOnlyItsOwnPage) {
  struct Case {
    const char* name;
    std::function<void(HandMadePack&)> damage;
    int failedPage;  // -1: every page reads
  } cases[] = {
      {"directory block longer than its entries need",
       [](auto& p) { p.header.blockLengthField += 40; }, -1},
      {"total length shorter than the last entry's end",
       [](auto& p) { p.header.totalLength -= 100; }, 2},
      {"offset beyond the end", [](auto& p) { p.entries[1].dataOffset = 0x7FFFFF00; }, 1},
      {"negative offset", [](auto& p) { p.entries[0].dataOffset = -100; }, 0},
      {"negative length", [](auto& p) { p.entries[1].dataLength = -1; }, 1},
      {"offset plus length overflows 32 bits",
       [](auto& p) {
         // Each value fits in an int32 but their sum, 0xFFFFFFE0, does not.
         p.entries[2].dataOffset = 0x7FFFFFF0;
         p.entries[2].dataLength = 0x7FFFFFF0;
       },
       2},
      {"length far past the file", [](auto& p) { p.entries[0].dataLength = 0x70000000; }, 0},
  };
  // Data lengths 70, 170 and 270 sit at offsets 824, 894 and 1064; a total lowered by 100 to 1234
  // cuts into page 2 alone.
  for (const auto& c : cases) {
    test::TempFolder folder;
    HandMadePack pack({PageBytes('a', 100), PageBytes('b', 200), PageBytes('c', 300)});
    c.damage(pack);
    std::string bytes = pack.Bytes();
    test::WriteFile(folder / "p.KXW", bytes);
    // Starting from kBadFormat checks that a successful Open resets the error to kNone.
    PackError error = PackError::kBadFormat;
    auto reader = PackReader::Open((folder / "p.KXW").string(), &error);
    ASSERT_TRUE(reader) << c.name;
    EXPECT_EQ(error, PackError::kNone) << c.name;
    ASSERT_EQ(reader->entries().size(), 3u) << c.name;
    for (int i = 0; i < 3; ++i) {
      auto page = reader->ReadPage(static_cast<std::size_t>(i));
      if (i == c.failedPage) {
        EXPECT_FALSE(page) << c.name;
      } else {
        ASSERT_TRUE(page) << c.name << " page " << i;
        EXPECT_EQ(std::string(page->begin(), page->end()), pack.pages[static_cast<std::size_t>(i)])
            << c.name << " page " << i;
      }
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(reader->IsPageRangeValid(static_cast<std::size_t>(i)), i != c.failedPage)
          << c.name << " page " << i;
    }
  }
}

TEST(PackReader, MissingFileCannotBeOpened) {
  PackError error;
  // A file that cannot be opened gives kCannotOpen, apart from kBadFormat for one that opens but
  // is malformed.
  EXPECT_FALSE(PackReader::Open("/nonexistent/x.KXW", &error));
  EXPECT_EQ(error, PackError::kCannotOpen);
}

}  // namespace
}  // namespace kxw
