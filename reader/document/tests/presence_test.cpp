/*
 * Tests the two presence checks: IsRangeDownloaded, which fails a byte range when any stretch of a
 * 16 KiB block it examines is all zero, and IsPageFilePresent, which needs a page file and its
 * ".lid" marker, both non-empty, in the pack's folder. Each test writes its files into a
 * TempFolder, so cases reuse one path and overwrite it. The KnownBlocks test shows that results
 * carry over between calls through the object passed in.
 */
#include "reader/document/presence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/test_folder.h"

namespace {

using kxw::test::TempFolder;
using kxw::test::WriteFile;

// A file of `size` bytes of 'x' whose bytes [zeroStart, zeroEnd) are zero.
std::string FileWithZeros(const TempFolder& folder, std::size_t size, std::size_t zeroStart,
                          std::size_t zeroEnd) {
  std::string bytes(size, 'x');
  // The loop is clipped to `size`, and zeroStart == zeroEnd leaves the file all 'x'.
  for (std::size_t i = zeroStart; i < zeroEnd && i < size; ++i) bytes[i] = '\0';
  const std::string path = (folder / "file").string();
  WriteFile(path, bytes);
  return path;
}

// With offset 0 and length 10000, the stretch runs to 26384, so block 1 is examined only over
// [16384, 26384). Zeros over exactly that part fail it, yet a single 'x' at 16384 passes it. Zeros
// from 32768 on lie beyond the stretch.
TEST(IsRangeDownloaded, ExaminesFromTheRangesBlockTo16KiBPastItsEnd) {
  TempFolder folder;
  struct Case {
    const char* what;
    std::size_t size, zeroStart, zeroEnd;
    std::int64_t offset, length;
    bool present;
  } cases[] = {
      {"no zeros", 100000, 0, 0, 0, 10000, true},
      {"zero block right after the range", 100000, 16384, 32768, 0, 10000, false},
      {"zeros that leave no block all zero", 100000, 16385, 32768, 0, 10000, true},
      {"zero block beyond the examined stretch", 100000, 32768, 49152, 0, 10000, true},
      {"range inside the zero block", 100000, 16384, 32768, 20000, 100, false},
      {"zero block before the range's block", 100000, 0, 16384, 20000, 100, true},
      {"range past the end", 20000, 0, 0, 10000, 50000, false},
      {"range up to the end, stretch clipped", 20000, 0, 0, 10000, 10000, true},
      {"short last block all zero", 20000, 16384, 20000, 0, 100, false},
      {"offset beyond the file", 20000, 0, 0, 40000, 10, false},
      {"empty file", 0, 0, 0, 0, 10, false},
      {"negative offset", 20000, 0, 0, -1, 10, false},
      {"negative length", 20000, 0, 0, 0, -20000, false},
  };
  // Each case rewrites the same file, so no case sees an earlier case's bytes.
  for (const Case& c : cases) {
    const std::string path = FileWithZeros(folder, c.size, c.zeroStart, c.zeroEnd);
    EXPECT_EQ(pagrin::IsRangeDownloaded(path, c.offset, c.length), c.present) << c.what;
  }
  EXPECT_FALSE(pagrin::IsRangeDownloaded((folder / "missing").string(), 0, 1));
  // A folder path and a missing path both count as not downloaded.
  EXPECT_FALSE(pagrin::IsRangeDownloaded(folder.path().string(), 0, 1));
}

TEST(IsRangeDownloaded, FindsAZeroBlockFarIntoALargeRange) {
  TempFolder folder;
  const std::size_t size = 5 * 1024 * 1024 + 1000;
  // 5 MiB is a multiple of 16384, so this zero block is aligned and ends 1000 bytes before the
  // file does, deep inside the checked range.
  const std::size_t zeroBlock = 5 * 1024 * 1024 - 16384;
  EXPECT_FALSE(pagrin::IsRangeDownloaded(FileWithZeros(folder, size, zeroBlock, zeroBlock + 16384),
                                         0, static_cast<std::int64_t>(size)));
  EXPECT_TRUE(pagrin::IsRangeDownloaded(FileWithZeros(folder, size, 0, 0), 0,
                                        static_cast<std::int64_t>(size)));
}

// Data that has arrived does not vanish: a whole block found holding data once is not read
// again (so zeroing it afterwards goes unseen); a block cut short by the range's or the
// file's end is read every time; another file under the same path starts afresh.
TEST(IsRangeDownloaded, RemembersWholeBlocksFoundPresent) {
  TempFolder folder;
  const std::string path = FileWithZeros(folder, 200000, 0, 0);
  pagrin::KnownBlocks known;
  ASSERT_TRUE(pagrin::IsRangeDownloaded(path, 0, 150000, &known));
  EXPECT_EQ(known.Count(), 10);  // blocks 0-9; the stretch ends at 166,384, inside block 10
  EXPECT_EQ(known.BytesRead(), 166384);

  const auto zero = [&](std::int64_t from, std::int64_t to) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(from);
    file << std::string(static_cast<std::size_t>(to - from), '\0');
  };
  zero(32768, 49152);
  // Block 2 was recorded whole and present, so it is skipped, and its new zeros go unseen.
  EXPECT_TRUE(pagrin::IsRangeDownloaded(path, 0, 150000, &known));
  EXPECT_EQ(known.BytesRead(), 166384 + 2544) << "only the short last block was read again";
  // Without `known`, every block is read, and the zeroed block 2 fails the range.
  EXPECT_FALSE(pagrin::IsRangeDownloaded(path, 0, 150000));
  // Offset 40000 falls in block 2, which `known` still marks present.
  EXPECT_TRUE(pagrin::IsRangeDownloaded(path, 40000, 10, &known));

  // This zeroes the examined part of block 10, [163840, 166384), which is reread on every call.
  zero(163840, 166384);
  EXPECT_FALSE(pagrin::IsRangeDownloaded(path, 0, 150000, &known));

  // The same path, another file: nothing is taken from the old one.
  const std::string other = (folder / "other").string();
  WriteFile(other, std::string(200000, 'x'));
  // The rename replaces the file under `path`. The next check must not reuse the blocks recorded
  // for the old file.
  std::filesystem::rename(other, path);
  zero(32768, 49152);
  EXPECT_FALSE(pagrin::IsRangeDownloaded(path, 0, 150000, &known));
}

TEST(PageFilePresence, NeedsTheFileAndItsMarkerNotEmpty) {
  TempFolder folder;
  const std::string packFolder = folder.path().string();
  const std::string page = packFolder + "/p1.pdf";
  struct Case {
    const char* what;
    const char* file;  // nullptr: missing
    const char* marker;
    bool present;
  } cases[] = {
      {"neither", nullptr, nullptr, false},
      {"file only", "data", nullptr, false},
      {"marker only", nullptr, "down end id file\r\n", false},
      {"empty marker", "data", "", false},
      {"empty file", "", "down end id file\r\n", false},
      {"both", "data", "down end id file\r\n", true},
  };
  // Both files are removed first, so each case starts from whatever it writes itself.
  for (const Case& c : cases) {
    std::filesystem::remove(page);
    std::filesystem::remove(page + ".lid");
    if (c.file) WriteFile(page, c.file);
    if (c.marker) WriteFile(page + ".lid", c.marker);
    EXPECT_EQ(pagrin::IsPageFilePresent(page, packFolder), c.present) << c.what;
  }
}

TEST(PageFilePresence, APathElsewhereIsLookedUpInThePacksFolder) {
  TempFolder folder;
  const std::string packFolder = folder.path().string();
  // Only the last path component is kept and joined to the pack folder, whatever the separators. A
  // Windows path and a ".." path both reduce to their final name.
  EXPECT_EQ(pagrin::PageFileInPackFolder(packFolder + "/a.pdf", packFolder), packFolder + "/a.pdf");
  EXPECT_EQ(pagrin::PageFileInPackFolder("D:\\Down\\0412\\a.pdf", packFolder),
            packFolder + "/a.pdf");
  EXPECT_EQ(pagrin::PageFileInPackFolder(packFolder + "/../../etc/passwd", packFolder),
            packFolder + "/passwd");
  EXPECT_EQ(pagrin::PageFileInPackFolder("a.pdf", packFolder), packFolder + "/a.pdf");
  // A final component of ".." and an empty path both yield an empty result.
  EXPECT_EQ(pagrin::PageFileInPackFolder("/x/..", packFolder), "");
  EXPECT_EQ(pagrin::PageFileInPackFolder("", packFolder), "");

  WriteFile(packFolder + "/a.pdf", "data");
  WriteFile(packFolder + "/a.pdf.lid", "down end id file\r\n");
  // The folder part is ignored, so the file is found as packFolder/a.pdf.
  EXPECT_TRUE(pagrin::IsPageFilePresent("/elsewhere/a.pdf", packFolder));
  // The name keeps its letter case.
  EXPECT_FALSE(pagrin::IsPageFilePresent(packFolder + "/A.PDF", packFolder));
}

}  // namespace
