// Task control by task id on running tasks: a BitTorrent task (a slow seed on 127.0.0.1)
// and an HTTP task (a throttled server) are paused, resumed, reported on and ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "swarmlet/status_report.h"
#include "swarmlet/tests/seeded_swarm.h"

namespace swarmlet::test {
namespace {

using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WriteFile;
namespace fs = std::filesystem;

bool Ends(const std::string& text, const std::string& end) { return text.ends_with(end); }

class SwarmletTaskControlTest : public SeededSwarmTest {};

TEST_F(SwarmletTaskControlTest, RunningTasksArePausedResumedAndEnded) {
  const fs::path torrent = Seeded("issue.KXW", 16 * kPiece);
  const std::string page = RandomBytes(300000, 2);
  WriteFile(source_ / "page.pdf", page);
  server_.SetThrottle(40000);
  host_.Start(downloads_.string(), "", "0");
  ASSERT_EQ(AddTask(*host_, torrent.string(), "", "", "", "BT").id, "B_0");
  ASSERT_EQ(AddTask(*host_, server_.Url("/page.pdf"), "page.pdf", "", "", "").id, "H_0");
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[1] != "0 B"; }));
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return !Ends(e[1], "*0 B"); }));

  // The status report, while the seed is connected.
  const std::string report = host_->GetRwInfoVal("B_0");
  EXPECT_TRUE(report.starts_with("Info Hash:" + SpacedInfoHash(InfoHash(torrent)) + "\r\n"))
      << report;
  EXPECT_NE(report.find("\r\n文件分块信息:16 x 16 KB\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("客户端:" + std::string(kSeedClient) + "下载字节:"), std::string::npos)
      << report;
  EXPECT_TRUE(Ends(report, "\r\n\r\n文件名:issue.KXW  文件大小:256 KB")) << report;
  EXPECT_EQ(host_->GetRwInfoVal("H_0"), "HTTP Down");

  // Paused (4) and stopped (3); a second stop finds them so and still answers 1.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(host_->StopRw("B_0"), 1);
    EXPECT_EQ(host_->StopRw("H_0"), 1);
  }
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[4] == "4"; }));
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return e[4] == "3"; }));

  server_.SetThrottle(0);
  seed_.SetUploadLimit(0);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(host_->Resum_Rw("B_0"), 1);
    EXPECT_EQ(host_->Resum_Rw("H_0"), 1);
  }
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[2] == "100"; }));
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return e[4] == "5"; }));
  EXPECT_EQ(ReadFile(downloads_ / "issue.KXW"), content_);
  EXPECT_EQ(ReadFile(downloads_ / "page.pdf"), page);

  // Ending keeps (DeleteRw) or deletes (DeleteRw_File) the files; twice is harmless.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(host_->DeleteRw("B_0", 7), 0);
    EXPECT_EQ(host_->DeleteRw_File("H_0"), 0);
  }
  EXPECT_TRUE(RunUntil([&] { return !fs::exists(downloads_ / "page.pdf"); }));
  EXPECT_EQ(host_->GetRwInfoVal("B_0"), "");
  ASSERT_TRUE(host_.WaitForReports(1));
  EXPECT_EQ(host_.log().reports.back().text, "");
  EXPECT_EQ(ReadFile(downloads_ / "issue.KXW"), content_);

  // The slots of ended tasks are never given again.
  const fs::path second = Seeded("second.KXW", 2 * kPiece);
  EXPECT_EQ(AddTask(*host_, second.string(), "", "", "", "BT").id, "B_1");
  EXPECT_EQ(AddTask(*host_, server_.Url("/missing.pdf"), "m.pdf", "", "", "").id, "H_1");
  EXPECT_EQ(host_->StopRw("B_2"), -1);  // two rows: slot 2 does not exist
  ASSERT_TRUE(host_.WaitForEntry("B_1", [](auto& e) { return e[2] == "100"; }));
  EXPECT_EQ(host_.log().reports.back().count, 2);
  EXPECT_TRUE(host_.log().Entry("B_0").empty());
  EXPECT_EQ(host_->DeleteRw_File("B_1"), 0);
  EXPECT_TRUE(RunUntil([&] { return !fs::exists(downloads_ / "second.KXW"); }));
}

// A stopped task that is resumed calls the seed it knew again at once, though the seed never
// calls out and the tracker no longer names it. The limit stays well below the minute that
// libtorrent would otherwise wait before calling a peer again, with room for a loaded machine.
TEST_F(SwarmletTaskControlTest, AResumedTaskCallsItsSeedAgainAtOnce) {
  seed_.NeverCallOut();
  const fs::path torrent = Seeded("issue.KXW", 64 * kPiece);
  host_.Start(downloads_.string(), "", "0");
  ASSERT_EQ(AddTask(*host_, torrent.string(), "", "", "", "BT").id, "B_0");
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[1] != "0 B"; }));
  server_.AddBody("/announce", NoPeersReply(), "text/plain");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(host_->StopRw("B_0"), 1);
    ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[4] == "4"; }));
    ASSERT_TRUE(host_.WaitForReports(1));
    const std::string stopped = host_.log().Entry("B_0")[1];
    EXPECT_EQ(host_->Resum_Rw("B_0"), 1);
    ASSERT_TRUE(host_.WaitForEntry(
        "B_0", [&](auto& e) { return e[1] != stopped; }, std::chrono::seconds(40)));
  }
}

// A task stopped midway whose file is changed, cut short or deleted before it is resumed
// ends with the seed's bytes: it checks the file before it reports anything, and fetches
// again what is not sound, so it never reports 100 over a wrong file.
TEST_F(SwarmletTaskControlTest, AStoppedTaskResumedOverAChangedFileEndsWithTheSeedsBytes) {
  const auto flip = [](const fs::path& file, std::size_t at) {
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekg(static_cast<std::streamoff>(at));
    const char byte = static_cast<char>(out.get() ^ 0x5a);
    out.seekp(static_cast<std::streamoff>(at));
    out.put(byte);
  };
  const struct {
    const char* change;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"two bytes changed",
       [&](const fs::path& file) {
         flip(file, 10);
         flip(file, 5 * kPiece + 10);
       }},
      {"cut short", [](const fs::path& file) { fs::resize_file(file, 3 * kPiece + 77); }},
      {"deleted", [](const fs::path& file) { fs::remove(file); }},
  };
  host_.Start(downloads_.string(), "", "0");
  int slot = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    const std::string name = "changed" + std::to_string(slot) + ".KXW";
    const std::string id = "B_" + std::to_string(slot++);
    seed_.SetUploadLimit(48 * 1024);
    const fs::path torrent = Seeded(name, 32 * kPiece);
    ASSERT_EQ(AddTask(*host_, torrent.string(), "", "", "", "BT").id, id);
    ASSERT_TRUE(host_.WaitForEntry(id, [](auto& e) { return std::stoi(e[2]) >= 25; }));
    EXPECT_EQ(host_->StopRw(id), 1);
    ASSERT_TRUE(host_.WaitForEntry(id, [](auto& e) { return e[4] == "4"; }));
    c.make(downloads_ / name);

    seed_.SetUploadLimit(0);
    EXPECT_EQ(host_->Resum_Rw(id), 1);
    ASSERT_TRUE(host_.WaitForEntry(id, [](auto& e) { return e[2] == "100"; }));
    EXPECT_TRUE(ReadFile(downloads_ / name) == content_) << "not the seed's bytes";
  }
}

// A second InitP2P (here asking for another listen port) keeps the engines, their running
// tasks and the table, takes the new default folder, and releases the update download.
TEST_F(SwarmletTaskControlTest, ASecondInitKeepsTheTasks) {
  const fs::path torrent = Seeded("issue.KXW", 8 * kPiece);
  const std::string page = RandomBytes(200000, 5);
  WriteFile(source_ / "page.pdf", page);
  WriteFile(source_ / "update.zip", RandomBytes(200000, 6));
  server_.SetThrottle(40000);
  host_.Start(downloads_.string(), "", "0");
  ASSERT_EQ(AddTask(*host_, torrent.string(), "", "", "", "BT").id, "B_0");
  ASSERT_EQ(AddTask(*host_, server_.Url("/page.pdf"), "page.pdf", "", "", "").id, "H_0");
  host_->Up_StartDownFile(server_.Url("/update.zip"), "u.zip", "", folder_.path().string(), "", 0,
                          0);
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[1] != "0 B"; }));

  const fs::path second = folder_ / "second";
  EXPECT_EQ(host_->InitP2P(second.string(), "Another 1.0", "", "1"), 0);
  server_.SetThrottle(0);
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[2] == "100"; }));
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return e[4] == "5"; }));
  EXPECT_EQ(ReadFile(downloads_ / "issue.KXW"), content_);
  EXPECT_EQ(ReadFile(downloads_ / "page.pdf"), page);
  EXPECT_EQ(AddTask(*host_, server_.Url("/page.pdf"), "again.pdf", "", "", "").id, "H_1");
  ASSERT_TRUE(host_.WaitForEntry("H_1", [](auto& e) { return e[4] == "5"; }));
  EXPECT_EQ(ReadFile(second / "again.pdf"), page);
  EXPECT_TRUE(host_.log().events.empty());
  EXPECT_LT(ReadFile(folder_ / "u.zip").size(), 200000u);  // released, kept as it was
}

// Ids whose slot does not exist change nothing and get -1 (an empty report); an HTTP id
// always gets "HTTP Down" from GetRwInfoVal. One HTTP row (that could not start) exists.
TEST(SwarmletTaskIds, SlotsThatDoNotExistGetMinusOne) {
  QtApp app;
  TempFolder folder;
  HostedControl host;
  host.Start(folder.path().string(), "", "3");
  ASSERT_EQ(AddTask(*host, "not a url", "x", "", "", "").id, "H_0");
  const struct {
    const char* id;
    bool exists;
  } cases[] = {{"B_0", false}, {"B", false},  {"B_-1", false}, {"H_1", false}, {"H_-1", false},
               {"H_0", true},  {"b_0", true}, {"X_0", true},   {"H", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(host->StopRw(c.id), c.exists ? 1 : -1) << c.id;
    EXPECT_EQ(host->Resum_Rw(c.id), c.exists ? 1 : -1) << c.id;
    EXPECT_EQ(host->GetRwInfoVal(c.id), c.id[0] == 'B' ? "" : "HTTP Down") << c.id;
  }
  // The row that could not start shows as failed until it is ended.
  ASSERT_TRUE(host.WaitForReports(1));
  EXPECT_EQ(host.log().reports.back().text, "H_0#?*0 B#0#0 B/s#4;");
  for (const auto& c : cases) {
    EXPECT_EQ(host->DeleteRw(c.id, 0), c.exists ? 0 : -1) << c.id;
    EXPECT_EQ(host->DeleteRw_File(c.id), c.exists ? 0 : -1) << c.id;
  }
  ASSERT_TRUE(host.WaitForReports(1));
  EXPECT_EQ(host.log().reports.back().text, "");
}

}  // namespace
}  // namespace swarmlet::test
