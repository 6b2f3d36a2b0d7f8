// The rules behind task control, the piece window and the fetch poll, without engines:
// task ids, real peers, the status report's text and when a fetch is given up.
#include <gtest/gtest.h>

#include "swarmlet/piece_window.h"
#include "swarmlet/single_fetch.h"
#include "swarmlet/status_report.h"
#include "swarmlet/task_id.h"

namespace swarmlet {
namespace {

TEST(SwarmletTaskId, KindAndSlotAreReadLikeTheHostsWriteThem) {
  const struct {
    const char* id;
    bool bt;
    long long slot;
  } cases[] = {
      {"B_0", true, 0},   {"B_2", true, 2},   {"B_-1", true, -1}, {"H_3", false, 3},
      {"b_0", false, 0},  {"X_0", false, 0},  {"B", true, 0},     {"B_", true, 0},
      {"", false, 0},     {"B_ 7x", true, 7}, {"B_+4", true, 4},  {"B_x1", true, 0},
      {"B_1_9", true, 1}, {"_5", false, 5},
  };
  for (const auto& c : cases) {
    const TaskRef ref = ParseTaskId(c.id);
    EXPECT_EQ(ref.bt, c.bt) << c.id;
    EXPECT_EQ(ref.slot, c.slot) << c.id;
  }
}

TEST(SwarmletRealPeer, OnlyPeersThatGaveEnoughAndAreNoSeeds) {
  const struct {
    const char* client;
    std::uint64_t downloaded;
    bool real;
  } cases[] = {
      {"Harrowen 2.0", 20481, true},
      {"Harrowen 2.0", 20480, false},  // not more than 20,480 bytes
      {"Harrowen 2.0", 0, false},
      {"URL seed http://127.0.0.1/a", 1 << 20, false},
      {"my url cache", 1 << 20, false},  // "URL" in any letter case
      {"SeedBox 1.0", 1 << 20, false},   // "seed" in any letter case
      {"LoopbackSEED 1.0", 1 << 20, false},
      {"种子 Peer", 1 << 20, true},
      {"", 1 << 20, true},
  };
  for (const auto& c : cases) {
    bt::PeerInfo peer;
    peer.client = c.client;
    peer.downloaded = c.downloaded;
    EXPECT_EQ(IsRealPeer(peer), c.real) << c.client << " " << c.downloaded;
  }
}

TEST(SwarmletStatusReport, HashIsShownInGroupsOfEight) {
  EXPECT_EQ(SpacedInfoHash("0123456789abcdef0123456789abcdef01234567"),
            "01234567 89ABCDEF 01234567 89ABCDEF 01234567");
  // Too short for the later blanks: they are appended.
  EXPECT_EQ(SpacedInfoHash("Info Hash:"), "INFO HAS H:   ");
  EXPECT_EQ(SpacedInfoHash(""), "    ");
}

TEST(SwarmletStatusReport, EveryLineInItsPlace) {
  BtStatusFigures f;
  f.info_hash = "00112233445566778899aabbccddeeff00112233";
  f.piece_count = 40;
  f.piece_size = 16384;
  f.upload_speed = 2048;
  f.uploaded = 123456;
  f.share_rate = 0.123456;
  f.peer_nums = {3, 10, 1, 5, 2, 7};
  f.kernel.listen_port = 6881;
  f.kernel.total_downloaded = 10485760;
  f.kernel.total_uploaded = 0;
  f.kernel.download_speed = 20000;
  f.kernel.upload_speed = 10;
  f.kernel.dht_nodes = 4;
  f.kernel.dht_cached_nodes = 9;
  f.peers = std::vector<bt::PeerInfo>{{1024, 0, 30000, 0, "127.0.0.1:6881", "Harrowen 2.0"}};
  f.files = {{"/home/u/down/issue.KXW", 655360}, {"/home/u/down/", 1}};
  EXPECT_EQ(
      BtStatusReport(f),
      "Info Hash:00112233 44556677 8899AABB CCDDEEFF 00112233\r\n"
      "文件分块信息:40 x 16 KB\r\n"
      "上传情况:\r\n"
      "速度：[2048 B/s]  共上传：[121 KB]  分享率：[0.1235]\r\n"
      "种子和普通用户情况:\r\n"
      "共15人下载过该文件，其中10人已经完成, 当前在线 7 用户，其中2个种子； 已经连接上 3 用户, "
      "连接上 1 种子\r\n"
      "内核整体情况如下：\r\n"
      "DHT:已启动 （连接上：4， 缓存： 9）\r\n"
      "端口:6881\r\n"
      "总下载字节数:10 MB\r\n"
      "总上传字节数:0 B\r\n"
      "总下载速度:19.5 KB\r\n"
      "总上传速度:10 B\r\n"
      "IP:127.0.0.1:6881客户端:Harrowen 2.0下载字节:29.3 KB, 1024 B/s上传字节:0 B, 0 B/s\r\n"
      "\r\n文件名:issue.KXW  文件大小:640 KB"
      "\r\n文件名:/home/u/down/  文件大小:1 B");
}

TEST(SwarmletStatusReport, SwarmCountsTheEngineCannotTellAreLeftOut) {
  BtStatusFigures f;
  f.peer_nums = {3, -1, 1, 5, 2, 7};
  const std::string report = BtStatusReport(f);
  EXPECT_NE(report.find("\r\n当前在线 7 用户，其中2个种子； 已经连接上 3 用户, 1 种子\r\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Info Hash:INFO HAS H:   \r\n"), std::string::npos) << report;
  // No peers and no files: the report ends with the engine's figures and a line break.
  EXPECT_TRUE(report.ends_with("\r\n总上传速度:0 B\r\n")) << report;
}

TEST(SwarmletFetchPoll, OnlyAFetchThatStopsMovingIsGivenUp) {
  StallCounter still;
  for (int poll = 1; poll <= kFetchIdlePolls; ++poll) EXPECT_FALSE(still.GivesUp(0)) << poll;
  EXPECT_TRUE(still.GivesUp(0));

  // A slow fetch that brings a few bytes now and then goes on far past that many polls...
  StallCounter slow;
  std::int64_t bytes = 0;
  for (int poll = 1; poll <= 200; ++poll) {
    if (poll % 10 == 0) bytes += 100;
    EXPECT_FALSE(slow.GivesUp(bytes)) << poll;
  }
  // ...until it stops.
  for (int poll = 1; poll <= kFetchIdlePolls; ++poll) EXPECT_FALSE(slow.GivesUp(bytes));
  EXPECT_TRUE(slow.GivesUp(bytes));
}

}  // namespace
}  // namespace swarmlet
