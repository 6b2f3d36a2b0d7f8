// The piece window end to end on 127.0.0.1: tasks that meet a real peer (a plain libtorrent
// session whose client text names no seed) are suspended when their window reaches 16
// pieces and created again nine seconds later; a task served only by a seed is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "service/http_server.h"
#include "service/loopback_swarm.h"
#include "service/seed_relay.h"
#include "swarmlet/piece_window.h"
#include "swarmlet/task_table.h"
#include "swarmlet/tests/control_harness.h"
#include "swarmlet/tests/stalling_seed.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace swarmlet::test {
namespace {

using kxw::test::ReadFile;
using kxw::test::TempFolder;
namespace fs = std::filesystem;

constexpr int kPiece = 16 * 1024;
constexpr int kPieces = 24;
// Four pieces take the peer more than one tick of the window, so that a tick finds the
// task downloading and looks at its peers.
constexpr int kSlowUpload = 24 * 1024;
constexpr const char* kRealPeerClient = "Harrowen 2.0";

// One torrent with the session that serves it, the tracker's answer naming that session.
struct Swarm {
  Swarm(kxw::test::HttpServer& server, const fs::path& folder, const std::string& name,
        const std::string& client, unsigned seed)
      : peer(kSlowUpload, client), content(RandomBytes(kPieces * kPiece, seed)) {
    const std::string announce = "/announce/" + name;
    server.AddBody(announce, AnnounceReply(peer.port()), "text/plain");
    torrent = MakeTorrent(folder / name, {name, content, kPiece, server.Url(announce), ""});
    peer.Seed(torrent, folder / name);
  }
  LoopbackSeed peer;
  std::string content;
  fs::path torrent;
};

class SwarmletPieceWindowTest : public ::testing::Test {
 protected:
  QtApp app_;
  TempFolder folder_;
  fs::path downloads_ = folder_ / "downloads";
  kxw::test::HttpServer server_;
  HostedControl host_;
};

TEST_F(SwarmletPieceWindowTest, ARealPeerGetsTheTaskSuspendedAndCreatedAgain) {
  Swarm kept(server_, folder_ / "source", "kept.KXW", kRealPeerClient, 1);
  Swarm lost(server_, folder_ / "source", "lost.KXW", kRealPeerClient, 2);
  Swarm deleted(server_, folder_ / "source", "deleted.KXW", kRealPeerClient, 3);
  Swarm seeded(server_, folder_ / "source", "seeded.KXW", kSeedClient, 4);
  // The task of "lost" reads its torrent from a copy that goes while it is suspended.
  const fs::path lostTorrent = folder_ / "lost.torrent";
  fs::copy_file(lost.torrent, lostTorrent);

  host_.Start(downloads_.string(), "", "0");
  ASSERT_EQ(AddTask(*host_, kept.torrent.string(), "", "", "", "BT").id, "B_0");
  ASSERT_EQ(AddTask(*host_, lostTorrent.string(), "", "", "", "BT").id, "B_1");
  ASSERT_EQ(AddTask(*host_, deleted.torrent.string(), "", "", "", "BT").id, "B_2");
  ASSERT_EQ(AddTask(*host_, seeded.torrent.string(), "", "", "", "BT").id, "B_3");

  // Suspended tasks leave the progress text.
  ASSERT_TRUE(RunUntil([&] {
    return host_.log().Left("B_0") && host_.log().Left("B_1") && host_.log().Left("B_2");
  })) << host_.log().reports.back().text;
  fs::remove(lostTorrent);
  EXPECT_EQ(host_->DeleteRw("B_2", 0), 0);
  kept.peer.SetUploadLimit(0);

  // Created again, it goes on from the pieces it kept, and the file completes.
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[2] == "100"; }));
  EXPECT_EQ(ReadFile(downloads_ / "kept.KXW"), kept.content);
  // The one whose torrent went shows as failed, with what it had when it was suspended
  // (twelve pieces, three windows, were complete when the window moved to 16) once its
  // pause is over; the one deleted while suspended never came back.
  ASSERT_TRUE(RunUntil([&] { return host_.log().Entry("B_1").size() == 5u; }))
      << host_.log().reports.back().text;
  const auto failed = host_.log().Entry("B_1");
  EXPECT_EQ(failed[1], "192 KB");
  EXPECT_EQ(failed[2], "50");
  EXPECT_EQ(failed[4], "8");
  EXPECT_TRUE(host_.log().Entry("B_2").empty());
  EXPECT_EQ(host_->GetRwInfoVal("B_2"), "");

  // Served by a seed only, the fourth task was never suspended.
  ASSERT_TRUE(host_.WaitForEntry("B_3", [](auto& e) { return e[2] == "100"; }));
  EXPECT_TRUE(host_.log().NeverLeft("B_3"));
  EXPECT_EQ(ReadFile(downloads_ / "seeded.KXW"), seeded.content);

  // Ending the failed task takes it out of the report; its slot stays its own.
  EXPECT_EQ(host_->DeleteRw("B_1", 0), 0);
  ASSERT_TRUE(host_.WaitForReports(1));
  EXPECT_TRUE(host_.log().Entry("B_1").empty());
  EXPECT_EQ(host_.log().reports.back().count, 4);
}

// Deleting with its files a task that the piece window has suspended deletes them then and
// there, as for a running task, and so does deleting one that could not be created again
// (its torrent went); a file that cannot be deleted (a folder with a file in it lies in its
// place) gets a failure, not success.
TEST_F(SwarmletPieceWindowTest, ATaskDeletedWithItsFilesWhileSuspendedLosesThem) {
  Swarm paused(server_, folder_ / "source", "paused.KXW", kRealPeerClient, 11);
  Swarm held(server_, folder_ / "source", "held.KXW", kRealPeerClient, 12);
  Swarm lost(server_, folder_ / "source", "lost.KXW", kRealPeerClient, 13);
  const fs::path lostTorrent = folder_ / "lost.torrent";
  fs::copy_file(lost.torrent, lostTorrent);
  host_.Start(downloads_.string(), "", "0");
  ASSERT_EQ(AddTask(*host_, paused.torrent.string(), "", "", "", "BT").id, "B_0");
  ASSERT_EQ(AddTask(*host_, held.torrent.string(), "", "", "", "BT").id, "B_1");
  ASSERT_EQ(AddTask(*host_, lostTorrent.string(), "", "", "", "BT").id, "B_2");
  ASSERT_TRUE(RunUntil([&] {
    return host_.log().Left("B_0") && host_.log().Left("B_1") && host_.log().Left("B_2");
  })) << host_.log().reports.back().text;
  fs::remove(lostTorrent);
  ASSERT_TRUE(fs::exists(downloads_ / "paused.KXW"));

  EXPECT_EQ(host_->DeleteRw_File("B_0"), 0);
  EXPECT_FALSE(fs::exists(downloads_ / "paused.KXW"));
  fs::remove(downloads_ / "held.KXW");
  fs::create_directory(downloads_ / "held.KXW");
  kxw::test::WriteFile(downloads_ / "held.KXW" / "note.txt", "kept");
  EXPECT_EQ(host_->DeleteRw_File("B_1"), kFilesStayed);

  // Once the pause is over, the one whose torrent went shows as failed; deleted, its file goes.
  ASSERT_TRUE(RunUntil([&] { return host_.log().Entry("B_2").size() == 5u; }))
      << host_.log().reports.back().text;
  ASSERT_TRUE(fs::exists(downloads_ / "lost.KXW"));
  EXPECT_EQ(host_->DeleteRw_File("B_2"), 0);
  EXPECT_FALSE(fs::exists(downloads_ / "lost.KXW"));
  // The deleted tasks never came back.
  ASSERT_TRUE(host_.WaitForReports(2));
  EXPECT_EQ(host_.log().reports.back().text, "");
  EXPECT_FALSE(fs::exists(downloads_ / "paused.KXW"));
}

// However fast the peer, a window widens only once its pieces are all on disk: no piece
// arrives before every piece of the windows before its own.
TEST_F(SwarmletPieceWindowTest, APieceComesOnlyAfterTheWindowsBeforeIt) {
  Swarm swarm(server_, folder_ / "source", "ordered.KXW", kSeedClient, 7);
  swarm.peer.SetUploadLimit(0);
  host_.Start(downloads_.string(), "", "0");
  ASSERT_EQ(AddTask(*host_, swarm.torrent.string(), "", "", "", "BT").id, "B_0");

  // The order in which the pieces were first seen on disk, pieces seen together sharing a rank.
  std::vector<std::optional<int>> seen(kPieces);
  int looks = 0;
  const auto allSeen = [&] {
    const std::string file = ReadFile(downloads_ / "ordered.KXW");
    ++looks;
    for (std::size_t piece = 0; piece < seen.size(); ++piece) {
      const std::size_t at = piece * kPiece;
      if (!seen[piece] && file.size() >= at + kPiece &&
          file.compare(at, kPiece, swarm.content, at, kPiece) == 0)
        seen[piece] = looks;
    }
    return std::all_of(seen.begin(), seen.end(), [](const auto& rank) { return bool(rank); });
  };
  ASSERT_TRUE(RunUntil(allSeen));
  for (int piece = kFirstPieceWindow; piece < kPieces; ++piece) {
    const int windowStart = piece / kPieceWindowStep * kPieceWindowStep;
    for (int before = 0; before < windowStart; ++before)
      EXPECT_LE(*seen[before], *seen[piece]) << "piece " << piece << " before " << before;
  }
}

// A task created again after its suspension calls the peer its predecessor was connected
// to, though that peer never calls out and the tracker names it no more, and takes the
// pieces that its predecessor left.
TEST_F(SwarmletPieceWindowTest, ARecreatedTaskCallsThePeersItKnew) {
  Swarm swarm(server_, folder_ / "source", "issue.KXW", kRealPeerClient, 5);
  swarm.peer.NeverCallOut();
  kxw::test::TraceRecorder trace("kxw.bt");
  host_.Start(downloads_.string(), "", "0");
  ASSERT_EQ(AddTask(*host_, swarm.torrent.string(), "", "", "", "BT").id, "B_0");
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[1] != "0 B"; }));
  server_.AddBody("/announce/issue.KXW", NoPeersReply(), "text/plain");

  ASSERT_TRUE(RunUntil([&] { return host_.log().Left("B_0"); }));
  swarm.peer.SetUploadLimit(0);
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[2] == "100"; }));
  EXPECT_EQ(ReadFile(downloads_ / "issue.KXW"), swarm.content);
  // It took the pieces it had kept as they were, without checking its file.
  EXPECT_FALSE(trace.Has("checked again"));
}

// A task whose peer goes silent on their connection, though it keeps it open with keep-alives
// and has the task unchoked, is created afresh once it has received nothing for a while: it
// calls the peer again, is served on the new connection, and the file completes. A task that
// only waited would wait on the silent connection for good.
TEST_F(SwarmletPieceWindowTest, ATaskThatReceivesNothingFromAPeerThatLetsItAskIsCreatedAfresh) {
  const std::string content = RandomBytes(kPieces * kPiece, 8);
  const std::string announce = "/announce/stalled.KXW";
  const fs::path torrent =
      MakeTorrent(folder_ / "source", {"stalled.KXW", content, kPiece, server_.Url(announce), ""});
  // Silent after six of the eight pieces of the task's second window.
  StallingSeed seed(torrent, content, kPiece, 6);
  server_.AddBody(announce, AnnounceReply(seed.port()), "text/plain");
  kxw::test::TraceRecorder trace("kxw.swarmlet");

  host_.Start(downloads_.string(), "", "0");
  ASSERT_EQ(AddTask(*host_, torrent.string(), "", "", "", "BT").id, "B_0");
  ASSERT_TRUE(host_.WaitForEntry(
      "B_0", [](auto& e) { return e[2] == "100"; }, std::chrono::seconds(150)));
  EXPECT_EQ(ReadFile(downloads_ / "stalled.KXW"), content);
  EXPECT_TRUE(trace.Has("created afresh"));
}

// A task created again after its suspension, whose peer speaks only uTP, never calls out and
// still holds the old connection (its close was lost on the way) for about a minute, has its
// first calls refused, and no tracker names the peer any more. Nothing comes and no peer lets
// it ask, so it calls the peer again, waiting longer each time, and the file completes once
// the peer has dropped the old connection.
TEST_F(SwarmletPieceWindowTest, ARecreatedTaskCallsAgainAPeerThatRefusedItsCalls) {
  LoopbackSeed peer(kSlowUpload, kRealPeerClient);
  peer.NeverCallOut();
  peer.OneConnectionPerAddress();
  peer.UtpOnly();
  kxw::service::SeedRelay relay(peer.port());
  const std::string content = RandomBytes(kPieces * kPiece, 14);
  const std::string announce = "/announce/utp.KXW";
  server_.AddBody(announce, AnnounceReply(relay.port()), "text/plain");
  const fs::path torrent =
      MakeTorrent(folder_ / "source", {"utp.KXW", content, kPiece, server_.Url(announce), ""});
  peer.Seed(torrent, folder_ / "source");
  kxw::test::TraceRecorder trace("kxw.swarmlet");

  host_.Start(downloads_.string(), "", "0");
  ASSERT_EQ(AddTask(*host_, torrent.string(), "", "", "", "BT").id, "B_0");
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[1] != "0 B"; }));
  server_.AddBody(announce, NoPeersReply(), "text/plain");
  ASSERT_TRUE(RunUntil([&] { return host_.log().Left("B_0"); }));
  peer.SetUploadLimit(0);
  ASSERT_TRUE(host_.WaitForEntry(
      "B_0", [](auto& e) { return e[2] == "100"; }, std::chrono::seconds(240)))
      << host_.log().reports.back().text;
  EXPECT_TRUE(ReadFile(downloads_ / "utp.KXW") == content);
  EXPECT_TRUE(trace.Has("calls its peers again"));
}

// A task stopped while its piece window has it suspended stays stopped: it is not created
// again when the pause ends, it shows as paused with what it had, and a resume starts it.
TEST_F(SwarmletPieceWindowTest, ATaskStoppedInThePauseStaysStoppedUntilResumed) {
  Swarm swarm(server_, folder_ / "source", "stopped.KXW", kRealPeerClient, 6);
  host_.Start(downloads_.string(), "", "0");
  ASSERT_EQ(AddTask(*host_, swarm.torrent.string(), "", "", "", "BT").id, "B_0");
  ASSERT_TRUE(RunUntil([&] { return host_.log().Left("B_0"); }));
  EXPECT_EQ(host_->StopRw("B_0"), 1);
  const std::size_t stopped = host_.log().reports.size();

  // Well past the pause (nine seconds), it is still stopped.
  ASSERT_TRUE(host_.WaitForReports(5));
  for (std::size_t index = stopped; index < host_.log().reports.size(); ++index) {
    const auto entry = host_.log().Entry("B_0", index);
    ASSERT_EQ(entry.size(), 5u) << host_.log().reports[index].text;
    EXPECT_EQ(entry[1], "192 KB");  // the twelve pieces it had when it was suspended
    EXPECT_EQ(entry[4], "4");
  }
  EXPECT_EQ(host_->GetRwInfoVal("B_0"), "");

  EXPECT_EQ(host_->Resum_Rw("B_0"), 1);
  swarm.peer.SetUploadLimit(0);
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[2] == "100"; }));
  EXPECT_EQ(ReadFile(downloads_ / "stopped.KXW"), swarm.content);
}

}  // namespace
}  // namespace swarmlet::test
