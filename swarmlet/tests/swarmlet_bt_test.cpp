// BitTorrent tasks end to end: a plain libtorrent session seeds on 127.0.0.1, the HTTP
// fixture answers as its tracker, and the control, created by class id, downloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/bt/engine.h"
#include "swarmlet/tests/seeded_swarm.h"

namespace swarmlet::test {
namespace {

using kxw::test::ReadFile;
using kxw::test::TempFolder;
namespace fs = std::filesystem;

class SwarmletBtTest : public SeededSwarmTest {};

TEST_F(SwarmletBtTest, SmallTorrentFinishesIdenticalThroughItsStates) {
  // Four pieces (all of them wanted from the start) that take the seed a few seconds.
  fs::path torrent = Seeded("issue.KXW", 4 * 64 * 1024 - 1000, "第1期", 64 * 1024);
  host_.Start(downloads_.string(), "", "0");
  AddResult added = AddTask(*host_, torrent.string(), "", "", "", "BT");
  EXPECT_EQ(added.id, "B_0");
  EXPECT_EQ(added.file, (downloads_ / "issue.KXW").string());
  EXPECT_EQ(added.size, std::to_string(content_.size()));
  EXPECT_EQ(added.hash, InfoHash(torrent));
  EXPECT_EQ(added.comment, "第1期");

  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[2] == "100" && e[4] == "5"; }));
  EXPECT_EQ(ReadFile(downloads_ / "issue.KXW"), content_);
  const auto history = host_.log().History("B_0");
  EXPECT_LT(std::stoi(history.front()[2]), 100);
  EXPECT_EQ(history.front()[4], "3");
  EXPECT_EQ(history.back()[1], "255 KB");
  EXPECT_EQ(host_.log().reports.back().count, 1);
}

TEST_F(SwarmletBtTest, TheHostsNameAndFolderAreUsed) {
  fs::path torrent = Seeded("issue.KXW", 2 * kPiece);
  host_.Start(downloads_.string(), "", "0");
  const fs::path folder = folder_ / "elsewhere";
  AddResult added = AddTask(*host_, torrent.string(), "../renamed.KXW", folder.string(), "", "BT");
  EXPECT_EQ(added.file, ".._renamed.KXW");
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[2] == "100"; }));
  EXPECT_EQ(ReadFile(folder / ".._renamed.KXW"), content_);
  EXPECT_FALSE(fs::exists(folder_ / "renamed.KXW"));
}

// The reader opens an issue while it downloads: what is on disk early is the front of the
// file, and the window of wanted pieces grows four pieces at a time until the file is whole.
// The seed is no real peer (its client text calls it a seed): the task is never suspended.
TEST_F(SwarmletBtTest, EarlyOnlyTheLeadingPiecesAreOnDisk) {
  constexpr int kPieces = 24;
  fs::path torrent = Seeded("long.KXW", kPieces * kPiece);
  host_.Start(downloads_.string(), "", "0");
  ASSERT_EQ(AddTask(*host_, torrent.string(), "", "", "", "BT").id, "B_0");
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[1] != "0 B"; }));

  const std::string disk = ReadFile(downloads_ / "long.KXW");
  std::vector<bool> present;
  for (int piece = 0; piece < kPieces; ++piece) {
    const std::size_t at = static_cast<std::size_t>(piece) * kPiece;
    present.push_back(disk.size() >= at + kPiece &&
                      disk.compare(at, kPiece, content_, at, kPiece) == 0);
  }
  const auto last = std::find(present.rbegin(), present.rend(), true);
  ASSERT_NE(last, present.rend());
  // The window that holds the last piece on disk; every window before it is complete.
  const int lastPiece = static_cast<int>(present.rend() - last) - 1;
  const int window = (lastPiece / 4 + 1) * 4;
  EXPECT_LT(window, kPieces) << "the whole file was wanted early";
  for (int piece = 0; piece < window - 4; ++piece) {
    EXPECT_TRUE(present[static_cast<std::size_t>(piece)])
        << "piece " << piece << " is missing while piece " << lastPiece << " is there";
  }
  // Below 100 percent, a task whose wanted pieces are all there shows as downloading.
  EXPECT_EQ(host_.log().Entry("B_0")[4], "3");
  EXPECT_LT(std::stoi(host_.log().Entry("B_0")[2]), 100);

  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[2] == "100"; }));
  EXPECT_EQ(ReadFile(downloads_ / "long.KXW"), content_);
  EXPECT_TRUE(host_.log().NeverLeft("B_0"));
}

// The torrent is saved under the host's name, or under its name in the URL when the host
// gives none; a blank in the URL is sent percent-encoded.
TEST_F(SwarmletBtTest, TorrentGivenByUrlIsFetchedFirst) {
  host_.Start(downloads_.string(), "", "0");
  const fs::path torrents = folder_ / "torrents";
  const struct {
    const char* issue;
    const char* urlPath;   // as the host gives it
    const char* servedAt;  // as the server sees it
    const char* toFile;
    const char* savedAs;
    const char* around = "";  // blanks the host leaves around the address
  } cases[] = {
      {"first.KXW", "/t/first.torrent", "/t/first.torrent", "fetched.torrent", "fetched.torrent"},
      {"second.KXW", "/t/second.torrent", "/t/second.torrent", "", "second.torrent"},
      {"third.KXW", "/t/third issue.torrent", "/t/third%20issue.torrent", "",
       "third issue.torrent"},
      {"fourth.KXW", "/t/fourth.torrent", "/t/fourth.torrent", "", "fourth.torrent", "  "},
  };
  for (std::size_t slot = 0; slot < std::size(cases); ++slot) {
    const auto& c = cases[slot];
    SCOPED_TRACE(c.urlPath);
    const fs::path torrent = Seeded(c.issue, 3 * kPiece);
    server_.AddBody(c.servedAt, ReadFile(torrent));
    const std::string url = c.around + server_.Url(c.urlPath) + c.around;
    AddResult added = AddTask(*host_, url, "", "", "", "BT", c.toFile, torrents.string(), "");
    EXPECT_EQ(added.id, "B_" + std::to_string(slot));
    EXPECT_EQ(added.hash, InfoHash(torrent));
    EXPECT_EQ(ReadFile(torrents / c.savedAs), ReadFile(torrent));
    ASSERT_TRUE(host_.WaitForEntry(added.id, [](auto& e) { return e[2] == "100"; }));
    EXPECT_EQ(ReadFile(downloads_ / c.issue), content_);
  }
}

TEST_F(SwarmletBtTest, TorrentsFromOtherSchemesNeverReachTheEngines) {
  fs::path torrent = Seeded("issue.KXW", kPiece);
  server_.AddRedirect("/to-file", "file://" + torrent.string());
  host_.Start(downloads_.string(), "", "0");
  const std::string refused[] = {"file://" + torrent.string(),
                                 "sftp://127.0.0.1:" + std::to_string(server_.port()) + "/t",
                                 server_.Url("/to-file"), server_.Url("/no-such.torrent")};
  for (const std::string& url : refused) {
    EXPECT_EQ(AddTask(*host_, url, "", "", "", "BT", "t.torrent", folder_.path().string(), "").id,
              "")
        << url;
  }
  EXPECT_FALSE(fs::exists(folder_ / "t.torrent"));
  EXPECT_EQ(AddTask(*host_, torrent.string(), "", "", "", "BT").id, "B_0");
}

// Without any peer, the web seeds of the host's list (http ones only) bring the file, and
// ask for it under the user agent of the settings.
TEST_F(SwarmletBtTest, WebSeedsOfTheListBringTheFile) {
  content_ = RandomBytes(3 * kPiece, 3);
  fs::path torrent = MakeTorrent(source_, {"web.KXW", content_, kPiece, "", ""});
  server_.ServeFolder(source_);
  host_.Start(downloads_.string(), "", "0");
  const std::string seeds = "ftp://127.0.0.1/web.KXW#C#" + server_.Url("/web.KXW");
  ASSERT_EQ(AddTask(*host_, torrent.string(), "", "", seeds, "BT").id, "B_0");
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto& e) { return e[2] == "100"; }));
  EXPECT_EQ(ReadFile(downloads_ / "web.KXW"), content_);
  bool asked = false;
  for (const auto& request : server_.Requests()) {
    if (request.target == "/web.KXW") {
      asked = true;
      EXPECT_EQ(request.Header("User-Agent"), "qzv_down");
    }
  }
  EXPECT_TRUE(asked);
}

// Web-seed addresses as hosts write them: blanks inside one are sent encoded (servers refuse
// a request line with a raw blank), and blanks around one are dropped.
TEST_F(SwarmletBtTest, WebSeedAddressesWithBlanksBringTheFile) {
  host_.Start(downloads_.string(), "", "0");
  const struct {
    const char* name;
    std::string seeds;
  } cases[] = {
      {"inner.KXW", server_.Url("/web seeds/inner.KXW")},
      {"around.KXW", "  " + server_.Url("/web%20seeds/around.KXW") + " "},
  };
  for (std::size_t slot = 0; slot < std::size(cases); ++slot) {
    const auto& c = cases[slot];
    SCOPED_TRACE(c.seeds);
    content_ = RandomBytes(2 * kPiece, static_cast<unsigned>(slot) + 11);
    const fs::path torrent = MakeTorrent(source_, {c.name, content_, kPiece, "", ""});
    server_.AddBody(std::string("/web%20seeds/") + c.name, content_);
    ASSERT_EQ(AddTask(*host_, torrent.string(), "", "", c.seeds, "BT").id,
              "B_" + std::to_string(slot));
    ASSERT_TRUE(
        host_.WaitForEntry("B_" + std::to_string(slot), [](auto& e) { return e[2] == "100"; }));
    EXPECT_EQ(ReadFile(downloads_ / c.name), content_);
  }
}

TEST_F(SwarmletBtTest, PeersSeeTheIdentifier) {
  Seeded("issue.KXW", 2 * kPiece);
  const fs::path torrent = source_ / "issue.KXW.torrent";
  const struct {
    std::string given;
    std::string seen;
  } cases[] = {{"", bt::kDefaultIdentifier},
               {"X", bt::kDefaultIdentifier},
               {"Harrowen 2.0", "Harrowen 2.0"}};
  for (const auto& c : cases) {
    fs::remove_all(downloads_);
    host_.Start(downloads_.string(), c.given, "0");
    ASSERT_EQ(AddTask(*host_, torrent.string(), "", "", "", "BT").id, "B_0");
    EXPECT_TRUE(RunUntil([&] {
      auto clients = seed_.PeerClients();
      return std::find(clients.begin(), clients.end(), c.seen) != clients.end();
    })) << c.given;
    host_.End();
  }
}

// A torrent past 4 GiB (nothing of it on disk): its whole size is handed back.
TEST_F(SwarmletBtTest, TorrentsPastFourGibibytesKeepTheirSize) {
  const std::int64_t size = (5LL << 30) + 1;
  fs::path torrent = MakeZeroTorrent(folder_.path(), "huge.bin", size, 4 << 20);
  host_.Start(downloads_.string(), "", "0");
  AddResult added = AddTask(*host_, torrent.string(), "", "", "", "BT");
  EXPECT_EQ(added.id, "B_0");
  EXPECT_EQ(added.size, std::to_string(size));
  ASSERT_TRUE(host_.WaitForEntry("B_0", [](auto&) { return true; }));
  EXPECT_EQ(host_.log().Entry("B_0")[2], "0");
}

}  // namespace
}  // namespace swarmlet::test
