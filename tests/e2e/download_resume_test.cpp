// Harrowen killed in the middle of an HTTP and a BitTorrent download and started again: the
// download centre's start-up resumption hands the guide copy to the guide branch again (the
// HTTP download goes on from the bytes on disk with a Range request) and adds the fetched
// torrent again (the BitTorrent task keeps the pieces it has); both files end byte-identical,
// without completion notices (the tasks were there after the start-up).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <random>

#include "common/codepage.h"
#include "common/profile.h"
#include "tests/e2e/client_tree.h"
#include "tests/fixtures/wait_until.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::WaitUntil;

constexpr char kResumedBookName[] = "晨报2026-12-13";
constexpr char kHttpId[] = "R17";
constexpr char kTorrentId[] = "T17";
constexpr std::size_t kSize = 2'000'000;

std::string Bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// How many bytes of `file` already hold what `source` holds at the same place.
std::size_t BytesInPlace(const std::string& file, const std::string& source) {
  const std::string got = ReadFile(file);
  std::size_t same = 0;
  for (std::size_t i = 0; i < got.size() && i < source.size(); ++i) same += got[i] == source[i];
  return same;
}

TEST(DownloadResumeTest, KilledClientResumesItsHttpAndBitTorrentDownloads) {
  kxw::test::ClientTree tree;
  ASSERT_NO_FATAL_FAILURE(tree.SetUp());
  // No reader; the downloads resumed at start-up go on.
  const std::string settings = (tree.Root() / "System" / "SysData.dat").string();
  ASSERT_TRUE(kxw::WriteProfileString(settings, "登录配置", "弹出阅读器", "0"));
  ASSERT_TRUE(kxw::WriteProfileString(settings, "登录配置", "StartAutoDown", "1"));

  // An issue file over HTTP and one over BitTorrent, both sent slowly.
  const std::string httpSource = Bytes(kSize, 17), btSource = Bytes(kSize, 71);
  fs::create_directories(tree.DataFolder() / "issues");
  fs::create_directories(tree.DataFolder() / "bt");
  kxw::test::WriteFile(tree.DataFolder() / "issues" / "r17.KXW", httpSource);
  kxw::test::WriteFile(tree.DataFolder() / "bt" / "t17.pdf", btSource);
  const std::string base = tree.StartStandIn();
  ASSERT_EQ(tree.Ask("/__standin/throttle?bps=100000"), "ok\n");
  ASSERT_EQ(tree.Ask("/__standin/seedlimit?bps=100000"), "ok\n");
  const std::string infoHash = tree.Ask("/__standin/seed?file=/bt/t17.pdf&torrent=/bt/t17.KXT");
  ASSERT_EQ(infoHash.size(), 41u) << infoHash;

  const pid_t first = tree.StartHarrowen();
  ASSERT_NO_FATAL_FAILURE(tree.HandOver(
      tree.WriteGuide("r17.KXG", base + "/issues/r17.KXW", kResumedBookName, kHttpId), kHttpId));
  const std::string torrentGuide = tree.Trace("t17.KXG").string();
  kxw::test::WriteFile(torrentGuide, kxw::ToGbk("KXWDownFileType_TB##**" + base +
                                                "/bt/t17.KXT##**2026-12-13##**晨报##**" +
                                                kTorrentId + "##**北京##**报纸##**"));
  ASSERT_NO_FATAL_FAILURE(tree.HandOver(torrentGuide, kTorrentId));
  const std::string httpFile = tree.DownloadDir() + "/" + kResumedBookName + kHttpId + ".KXW";
  // The torrent's issue is named as its guide names it, not as the torrent names its file.
  const std::string btFile = tree.DownloadDir() + "/晨报" + kTorrentId + ".KXW";
  ASSERT_TRUE(WaitUntil(
      [&] {
        return BytesInPlace(httpFile, httpSource) >= 300'000 &&
               BytesInPlace(btFile, btSource) >= 300'000;
      },
      std::chrono::seconds(120)));
  kill(first, SIGKILL);
  tree.Processes().Wait(first);
  ASSERT_LT(fs::file_size(httpFile), kSize);
  ASSERT_LT(BytesInPlace(btFile, btSource), kSize);
  EXPECT_TRUE(fs::exists(tree.Root() / "TBZZSD" / (std::string(kHttpId) + "_r17.KXG")));
  EXPECT_TRUE(fs::exists(tree.Root() / "TBZZSD" / (std::string("晨报") + kTorrentId + ".KXT")));
  EXPECT_EQ(tree.Ask("/__standin/ranges"), "");

  // Started again, both go on from what is on disk.
  const pid_t second = tree.StartHarrowen();
  ASSERT_TRUE(
      WaitUntil([&] { return !tree.Ask("/__standin/ranges").empty(); }, std::chrono::seconds(120)));
  const std::string range = tree.Ask("/__standin/ranges");
  const std::string head = "/issues/r17.KXW\tbytes=";
  ASSERT_EQ(range.rfind(head, 0), 0u) << range;
  const std::uintmax_t from = std::stoull(range.substr(head.size()));
  EXPECT_GT(from, 0u);
  EXPECT_LT(from, kSize);
  ASSERT_EQ(tree.Ask("/__standin/throttle?bps=0"), "ok\n");
  ASSERT_EQ(tree.Ask("/__standin/seedlimit?bps=0"), "ok\n");
  for (const char* id : {kHttpId, kTorrentId}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(WaitUntil([&] { return tree.Record(id)->DownStart == harrowen::kDownFinished; },
                          std::chrono::seconds(120)));
  }
  EXPECT_TRUE(ReadFile(httpFile) == httpSource);
  EXPECT_TRUE(ReadFile(btFile) == btSource);

  tree.CloseHarrowen(second);
  EXPECT_EQ(tree.Traced("harrowen.notices").find("Tessaly-下载完成提示"), std::string::npos);
  EXPECT_EQ(tree.Messages(), "");
}

}  // namespace
