/*
 * Tests whether a .KXW pack that is still arriving can be opened, for two kinds of pack. An inside
 * pack holds its pages itself. Its header gives leadingLength, pageCount and totalLength, and
 * ExtraRoom sets how far past the leading part the file must be present. Such packs are built by
 * MakeInsidePack and filled either in random pieces (SparseDownload) or in order
 * (GrowingDownload). A page-file pack lists separate files, and each file counts only once its
 * non-empty ".lid" marker exists. The tests check ready, progress that never falls before ready,
 * badFormat, headerTaken, and that a KnownBlocks cache changes no answer and keeps the bytes read
 * low.
 */
#include "reader/document/readiness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/pack_reader.h"
#include "reader/document/tests/pack_maker.h"
#include "tests/support/test_folder.h"

namespace {

using kxw::test::TempFolder;
using kxw::test::WriteFile;
using pagrin::CheckPackReadiness;
using pagrin::test::GrowingDownload;
using pagrin::test::SparseDownload;

TEST(Readiness, ExtraRoomFollowsPageCountAndTotalLength) {
  // One or two pages need no room. With three pages, a tail (total minus leading) of 122,880 bytes
  // gives 3,072, and one byte more gives 122,880.
  EXPECT_EQ(pagrin::ExtraRoom(100000, 1, 100000), 0);
  EXPECT_EQ(pagrin::ExtraRoom(100000, 2, 900000), 0);
  EXPECT_EQ(pagrin::ExtraRoom(100000, 3, 100000 + 122880), 3072);
  EXPECT_EQ(pagrin::ExtraRoom(100000, 3, 100000 + 122881), 122880);
}

// One pack to build: a label for failure messages and the size of each page in order.
struct InsideCase {
  const char* what;
  std::vector<std::size_t> pages;
};

// Packs whose first two pages lie past the first 48 KiB, with every kind of extra room, one
// whose last page is shorter than the room of 3,072 bytes, and one whose leading part is
// beyond 10 MiB.
const InsideCase kInsideCases[] = {
    {"one page", {90000}},
    {"two pages, no room", {40000, 50000}},
    {"small third page, room 3,072", {40000, 50000, 60000}},
    {"large tail, room 122,880", {40000, 50000, 70000, 80000, 90000}},
    {"complete before the room", {40000, 50000, 1000}},
    {"leading part beyond 10 MiB", {5600000, 5600000, 40000}},
};

TEST(Readiness, ASparseFileFilledAtRandomOpensExactlyWhenItsLeadingPartIsThere) {
  TempFolder folder;
  for (const InsideCase& c : kInsideCases) {
    const std::string source = pagrin::test::MakeInsidePack(folder / "source.KXW", c.pages);
    const kxw::PackHeader h = pagrin::test::ReadHeader(source);
    // A leading part longer than kMaxLeadingLength is not opened early, so the whole file must
    // arrive first.
    const bool huge = h.leadingLength > pagrin::kMaxLeadingLength;
    // Pieces of 1 MiB for the packs of about 11 MB keep the number of polls small. Other packs
    // arrive in 16 KiB pieces.
    const std::int64_t pieceSize = huge ? 1024 * 1024 : 16384;
    for (unsigned seed : {1u, 2u, 3u}) {
      const std::string target = (folder / "target.KXW").string();
      SparseDownload download(source, target, pieceSize, seed);
      // The prefix that must be present is the leading part, or at least 49,152 bytes, plus 16,384
      // more, capped at the file's length. For example, a leading length of 100,000 needs the
      // first 116,384 bytes.
      const std::int64_t leadingEnd =
          huge ? h.totalLength
               : std::min<std::int64_t>(h.totalLength,
                                        std::max<std::int64_t>(h.leadingLength, 49152) + 16384);
      int lastProgress = 0;
      bool wasReady = false;
      // The cache lives across all polls of one seed, just as a caller would keep it between
      // checks.
      pagrin::KnownBlocks known;
      while (download.Next()) {
        const pagrin::Readiness r = CheckPackReadiness(target, folder.path().string());
        ASSERT_FALSE(r.badFormat) << c.what;
        // Remembering the blocks found present never changes the answer.
        EXPECT_EQ(CheckPackReadiness(target, folder.path().string(), &known).ready, r.ready)
            << c.what << " seed " << seed;
        // Readiness must match exactly whether the download covers that prefix, neither earlier
        // nor later.
        EXPECT_EQ(r.ready, download.Covers(leadingEnd)) << c.what << " seed " << seed;
        if (!r.ready) {
          EXPECT_GE(r.progress, lastProgress) << c.what << " seed " << seed;
          lastProgress = r.progress;
        }
        // Once ready, later polls never report not ready.
        EXPECT_TRUE(!wasReady || r.ready) << c.what;
        wasReady = r.ready;
      }
      // After the last piece the whole pack is present, so it must be ready.
      EXPECT_TRUE(wasReady) << c.what;
    }
  }
}

// A pack whose leading length is out of range opens only once complete; while it arrives,
// each check with the blocks remembered reads only what arrived since (not the whole file).
TEST(Readiness, ACompleteFileCheckStaysCheapWhileTheFileArrives) {
  TempFolder folder;
  const std::string source =
      pagrin::test::MakeInsidePack(folder / "source.KXW", {5600000, 5600000, 40000});
  const kxw::PackHeader h = pagrin::test::ReadHeader(source);
  // This check makes sure the pack really falls in the whole-file case.
  ASSERT_GT(h.leadingLength, pagrin::kMaxLeadingLength);
  const std::string target = (folder / "target.KXW").string();
  SparseDownload download(source, target, 16384, 7);
  pagrin::KnownBlocks known;
  int checks = 0;
  bool ready = false;
  while (download.Next()) {
    ready = CheckPackReadiness(target, folder.path().string(), &known).ready;
    ++checks;
    // With an oversize leading part, the cached check must say ready only when every byte has
    // arrived.
    EXPECT_EQ(ready, download.Covers(h.totalLength));
  }
  EXPECT_TRUE(ready);
  // Every block is read whole at most once it has arrived, plus one missing (or short)
  // block and the header's checks per poll.
  EXPECT_LE(known.BytesRead(), download.Length() + checks * (3 * 16384 + 49152 + 16384))
      << checks << " checks";
}

TEST(Readiness, AFileGrowingInOrderOpensOnceItHoldsTheLeadingPartAndItsRoom) {
  TempFolder folder;
  for (const InsideCase& c : kInsideCases) {
    const std::string source = pagrin::test::MakeInsidePack(folder / "source.KXW", c.pages);
    const kxw::PackHeader h = pagrin::test::ReadHeader(source);
    const bool huge = h.leadingLength > pagrin::kMaxLeadingLength;
    // Example: a leading length of 100,000, 3 pages and a total of 222,880 give a room of 3,072,
    // so 103,072 bytes are needed.
    const std::int64_t room = pagrin::ExtraRoom(h.leadingLength, h.pageCount, h.totalLength);
    const std::int64_t needed =
        huge ? h.totalLength : std::min<std::int64_t>(h.totalLength, h.leadingLength + room);
    const std::string target = (folder / "target.KXW").string();
    // The file grows by 7,001 bytes per step (700,001 for the huge pack), and readiness is polled
    // after each step.
    GrowingDownload download(source, target, huge ? 700001 : 7001);
    int lastProgress = 0;
    while (download.Next()) {
      const pagrin::Readiness r = CheckPackReadiness(target, folder.path().string());
      // The pack must become ready at the first poll where the written length reaches the needed
      // length.
      EXPECT_EQ(r.ready, download.Written() >= needed) << c.what << " at " << download.Written();
      if (!r.ready) {
        EXPECT_GE(r.progress, lastProgress) << c.what;
        lastProgress = r.progress;
      }
    }
    EXPECT_TRUE(CheckPackReadiness(target, folder.path().string()).ready) << c.what;
  }
}

TEST(Readiness, APageFilePackOpensWhenItsFirstTwoFilesAndMarkersAreThere) {
  TempFolder folder;
  const std::string dir = folder.path().string();
  const std::vector<std::string> files = {dir + "/p1.pdf", dir + "/p2.pdf", dir + "/p3.pdf"};
  // Index.KXW lists the three page files by their full paths, and none of them exists yet.
  const std::string pack = pagrin::test::MakePageFilePack(folder / "Index.KXW", files);
  auto ready = [&] { return CheckPackReadiness(pack, dir).ready; };

  // Files first, markers later.
  EXPECT_FALSE(ready());
  WriteFile(files[0], "%PDF-1");
  WriteFile(files[1], "%PDF-2");
  EXPECT_FALSE(ready());
  // A marker for the first file alone is not enough: the second file also needs one.
  WriteFile(files[0] + ".lid", "down end id file\r\n");
  EXPECT_FALSE(ready());
  WriteFile(files[1] + ".lid", "");
  // A marker file of zero bytes does not count.
  EXPECT_FALSE(ready()) << "an empty marker is no marker";
  WriteFile(files[1] + ".lid", "down end id file\r\n");
  EXPECT_TRUE(ready());
  // A ready page-file pack reports a progress of -1.
  EXPECT_EQ(CheckPackReadiness(pack, dir).progress, -1);

  // An empty page file is not there yet.
  WriteFile(files[1], "");
  EXPECT_FALSE(ready());
  // An emptied page file makes the pack not ready, and no progress is reported for it.
  EXPECT_FALSE(CheckPackReadiness(pack, dir).reportProgress);
}

TEST(Readiness, APageFilePackOfOnePageNeedsOnlyItsFile) {
  TempFolder folder;
  const std::string dir = folder.path().string();
  const std::string pack = pagrin::test::MakePageFilePack(folder / "Index.KXW", {dir + "/p1.jpg"});
  EXPECT_FALSE(CheckPackReadiness(pack, dir).ready);
  WriteFile(dir + "/p1.jpg.lid", "down end id file\r\n");
  // A single page needs only its one file and its marker.
  WriteFile(dir + "/p1.jpg", "\xFF\xD8\xFF");
  EXPECT_TRUE(CheckPackReadiness(pack, dir).ready);
}

TEST(Readiness, APackNotYetLaidDownIsWaitedForNotRefused) {
  TempFolder folder;
  const std::string dir = folder.path().string();
  // A download engine has created the file at its full length; nothing has arrived yet.
  const std::string pack = (folder / "x.KXW").string();
  // A file of zeros has no header yet, so it is waited for (progress 0), not refused as badly
  // formatted.
  WriteFile(pack, std::string(300000, '\0'));
  const pagrin::Readiness r = CheckPackReadiness(pack, dir);
  EXPECT_FALSE(r.ready);
  EXPECT_FALSE(r.badFormat);
  EXPECT_EQ(r.progress, 0);
  EXPECT_FALSE(r.headerTaken);

  // A file too short for the checks, and a file that is missing, also give a progress of 0.
  WriteFile(pack, std::string(433, 'x'));
  EXPECT_EQ(CheckPackReadiness(pack, dir).progress, 0);
  EXPECT_EQ(CheckPackReadiness(dir + "/missing.KXW", dir).progress, 0);
}

TEST(Readiness, APageFilePackWithABadDirectoryIsRefused) {
  TempFolder folder;
  const std::string dir = folder.path().string();
  const std::string pack = pagrin::test::MakePageFilePack(folder / "Index.KXW", {dir + "/a.pdf"});
  kxw::PackHeader h = pagrin::test::ReadHeader(pack);
  // Changing the header's id text makes the pack be refused as badly formatted instead of waited
  // for.
  std::strcpy(h.idText, "Other");
  pagrin::test::WriteHeader(pack, h);
  const pagrin::Readiness r = CheckPackReadiness(pack, dir);
  EXPECT_TRUE(r.badFormat);
  EXPECT_FALSE(r.ready);
}

}  // namespace
