// A guide file handed to a running Harrowen by a second start, end to end against the
// service's stand-in: the 20-page pack downloads slowly over HTTP, the reader starts
// on the growing file and shows its first spread before the download ends, the task
// finishes (record, one notice, guide copy and state file gone), and the same guide again
// opens the finished issue in the reader without a new download.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/client_tree.h"
#include "tests/e2e/reading_steps.h"
#include "tests/fixtures/wait_until.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::Count;
using kxw::test::ReadFile;
using kxw::test::WaitUntil;

constexpr char kBookName[] = "晨报2026-12-13";
constexpr char kBookId[] = "E15";

TEST(GuideDownloadTest, SecondStartDownloadsAPackThatTheReaderShowsWhileItGrows) {
  kxw::test::ClientTree tree;
  ASSERT_NO_FATAL_FAILURE(tree.SetUp());

  // The issue: a 20-page pack written by Listrel, served slowly enough that the reader
  // opens it long before its end.
  const std::string source =
      kxw::test::PlaceSamplePack(tree, tree.DataFolder() / "issues" / "e15.KXW", 20);
  const std::string base = tree.StartStandIn();
  ASSERT_EQ(tree.Ask("/__standin/throttle?bps=" + std::to_string(source.size() / 60)), "ok\n");

  const pid_t harrowen = tree.StartHarrowen();
  const std::string guide =
      tree.WriteGuide("e15.KXG", base + "/issues/e15.KXW", kBookName, kBookId);
  ASSERT_NO_FATAL_FAILURE(tree.HandOver(guide, kBookId));
  const std::string local = tree.DownloadDir() + "/" + kBookName + kBookId + ".KXW";
  const std::string guideCopy =
      (tree.Root() / "TBZZSD" / (std::string(kBookId) + "_e15.KXG")).string();
  const std::string stateFile =
      (tree.Root() / "TBINI" / (std::string(kBookName) + kBookId + ".sta")).string();
  EXPECT_TRUE(fs::exists(guideCopy));

  // The reader starts on the file being downloaded and renders its first spread.
  ASSERT_TRUE(kxw::test::WaitForReaderOn(tree, 1, local));
  ASSERT_TRUE(kxw::test::WaitForFirstSpread());
  EXPECT_EQ(tree.Record(kBookId)->DownStart, harrowen::kDownUnfinished);
  EXPECT_LT(fs::file_size(local), source.size());

  // The rest comes at once; the task finishes.
  ASSERT_EQ(tree.Ask("/__standin/throttle?bps=0"), "ok\n");
  ASSERT_TRUE(WaitUntil([&] { return tree.Record(kBookId)->DownStart == harrowen::kDownFinished; },
                        std::chrono::seconds(120)));
  EXPECT_EQ(ReadFile(local), source);
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(guideCopy) && !fs::exists(stateFile); }));

  // The same guide again: the finished issue opens in the reader, nothing is downloaded.
  const pid_t again = tree.Processes().Start((tree.Root() / "Harrowen").string(), {guide});
  ASSERT_TRUE(kxw::test::ExitedWith(tree.Processes().Wait(again), 0));
  ASSERT_TRUE(kxw::test::WaitForReaderOn(tree, 2, local));
  EXPECT_EQ(Count(tree.Ask("/__standin/requests"), "/issues/e15.KXW"), 1u);
  EXPECT_EQ(tree.Record(kBookId)->ReaderCount, "1");
  EXPECT_FALSE(fs::exists(guideCopy));

  tree.CloseHarrowen(harrowen);
  const std::string notices = tree.Traced("harrowen.notices");
  EXPECT_EQ(Count(notices, "Tessaly-下载完成提示"), 1u) << notices;
  EXPECT_EQ(Count(notices, "晨报下载完成"), 1u) << notices;
  EXPECT_EQ(tree.Messages(), "");
}

}  // namespace
