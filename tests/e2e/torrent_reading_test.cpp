// A torrent guide handed to a running Harrowen by a second start, end to end against the
// service's stand-in: the guide's own server does not have the torrent, the first
// BitTorrent server does; the BitTorrent task downloads the 20-page pack slowly from
// the stand-in's seed, the reader starts on the growing file and shows its first spread
// before the download ends, and the finished file equals the seeded one.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/codepage.h"
#include "service/http_server.h"
#include "tests/e2e/client_tree.h"
#include "tests/e2e/reading_steps.h"
#include "tests/fixtures/wait_until.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::Count;
using kxw::test::ReadFile;
using kxw::test::WaitUntil;

constexpr char kTorrentBookId[] = "T18";

TEST(TorrentReadingTest, TorrentGuideDownloadsFromTheSeedWhileTheReaderShowsThePack) {
  kxw::test::ClientTree tree;
  ASSERT_NO_FATAL_FAILURE(tree.SetUp());

  // The issue: a 20-page pack, seeded slowly enough that the reader opens it long before
  // its end.
  const std::string source =
      kxw::test::PlaceSamplePack(tree, tree.DataFolder() / "bt" / "t18.KXW", 20);
  const std::string base = tree.StartStandIn();
  ASSERT_EQ(tree.Ask("/__standin/seedlimit?bps=" + std::to_string(source.size() / 60)), "ok\n");
  // Pieces of 256 KiB, as a pack of this size has: the download's window of wanted pieces
  // grows by four pieces at a time.
  const std::string infoHash =
      tree.Ask("/__standin/seed?file=/bt/t18.KXW&torrent=/bt/t18.KXT&piece=262144");
  ASSERT_EQ(infoHash.size(), 41u) << infoHash;
  // The guide's own server answers 404; the BitTorrent servers are the stand-in.
  kxw::test::HttpServer guideServer;

  const pid_t harrowen = tree.StartHarrowen();
  const std::string guide = tree.Trace("t18.KXG").string();
  kxw::test::WriteFile(guide, kxw::ToGbk("KXWDownFileType_TB##**" + guideServer.Url("/bt/t18.KXT") +
                                         "##**2026-12-13##**晨报##**" + kTorrentBookId +
                                         "##**北京##**报纸##**http://i/"));
  ASSERT_NO_FATAL_FAILURE(tree.HandOver(guide, kTorrentBookId));
  const std::string local = tree.DownloadDir() + "/晨报" + kTorrentBookId + ".KXW";

  // The reader starts on the file being downloaded and renders its first spread.
  ASSERT_TRUE(kxw::test::WaitForReaderOn(tree, 1, local));
  ASSERT_TRUE(kxw::test::WaitForFirstSpread());
  EXPECT_EQ(tree.Record(kTorrentBookId)->DownStart, harrowen::kDownUnfinished);
  EXPECT_NE(ReadFile(local), source);
  EXPECT_EQ(Count(tree.Ask("/__standin/requests"), "/bt/t18.KXT\n"), 1u);
  ASSERT_EQ(guideServer.Requests().size(), 1u);
  EXPECT_EQ(guideServer.Requests()[0].target, "/bt/t18.KXT");

  // The rest comes at once; the task finishes with the seeded bytes.
  ASSERT_EQ(tree.Ask("/__standin/seedlimit?bps=0"), "ok\n");
  ASSERT_TRUE(
      WaitUntil([&] { return tree.Record(kTorrentBookId)->DownStart == harrowen::kDownFinished; },
                std::chrono::seconds(120)));
  EXPECT_TRUE(ReadFile(local) == source);

  tree.CloseHarrowen(harrowen);
  EXPECT_EQ(tree.Messages(), "");
}

}  // namespace
