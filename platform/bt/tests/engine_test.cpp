#include "platform/bt/engine.h"

#include <gtest/gtest.h>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/torrent_info.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/bt/tests/seed_session.h"
#include "service/http_server.h"
#include "service/seed_relay.h"
#include "tests/fixtures/wait_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace bt {
namespace {

using kxw::test::HttpServer;
using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WaitUntil;
using test::MakeTorrent;
using test::RandomBytes;
using test::SeedSession;
namespace fs = std::filesystem;
namespace lt = libtorrent;

constexpr int kPiece = 16 * 1024;

EngineSettings LoopbackOnly() { return {false, "127.0.0.1"}; }

// A tracker's answer naming the peer on `port`, or no peer.
kxw::service::HttpReply TrackerReply(bool name_peer, std::uint16_t port) {
  kxw::service::HttpReply reply;
  reply.body = name_peer ? kxw::service::AnnounceReply(port) : kxw::service::NoPeersReply();
  reply.content_type = "text/plain";
  return reply;
}

// An engine on 127.0.0.1, a seed, and folders for the seed's content and the download.
class BtEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.Startup(0, kDefaultIdentifier));
    ASSERT_NE(engine_.GetListenPort(), 0);
  }

  // Adds `torrent` the way the download control does: in order, running, first pieces.
  Handle Add(const fs::path& torrent, int wanted_pieces = -1, const std::string& name = {}) {
    Handle handle = engine_.Downloader_Initialize(torrent.string(), target_.path().string(), name);
    EXPECT_NE(handle, 0u);
    engine_.Downloader_SetDownloadSequence(handle, true);
    engine_.Downloader_Resume(handle);
    if (wanted_pieces >= 0) Want(handle, wanted_pieces);
    return handle;
  }

  void Want(Handle handle, int pieces) {
    for (int i = 0; i < engine_.Downloader_GetPieceCount(handle); ++i)
      engine_.Downloader_SetPiecePrioritize(handle, i, i < pieces ? 1 : 0);
    engine_.Downloader_ApplyPrioritize(handle);
  }

  // Waits for `state`, connecting the seed to the engine now and then.
  bool WaitForState(Handle handle, int state) {
    return WaitUntil([&] {
      if (engine_.Downloader_GetState(handle) == state) return true;
      seed_.ConnectTo(engine_.GetListenPort());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return false;
    });
  }

  Engine engine_{LoopbackOnly()};
  SeedSession seed_;
  TempFolder source_;
  TempFolder target_;
};

TEST_F(BtEngineTest, DownloadsAFileIdenticalToTheSeed) {
  const std::string content = RandomBytes(10 * kPiece + 1234);
  fs::path torrent = MakeTorrent(source_.path(), "issue.kxw", {{"", content}}, true);
  seed_.Seed(torrent, source_.path());

  Handle handle = engine_.Downloader_Initialize(torrent.string(), target_.path().string());
  EXPECT_EQ(engine_.Downloader_GetState(handle), kPaused);
  EXPECT_TRUE(engine_.Downloader_IsPaused(handle));
  engine_.Downloader_SetDownloadSequence(handle, true);
  engine_.Downloader_Resume(handle);
  EXPECT_FALSE(engine_.Downloader_IsPaused(handle));

  ASSERT_TRUE(WaitForState(handle, kSeeding));
  EXPECT_EQ(ReadFile(target_ / "issue.kxw"), content);
  EXPECT_EQ(engine_.Downloader_GetDownloadedBytes(handle),
            static_cast<std::int64_t>(content.size()));
  auto info = engine_.GetDownloaderInfo(handle);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->total_size, static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(info->info_hash, test::InfoHash(torrent));
  EXPECT_EQ(engine_.Downloader_GetInfoHash(handle), info->info_hash);
  EXPECT_EQ(engine_.Downloader_GetPieceCount(handle), 11);
  EXPECT_EQ(engine_.Downloader_GetPieceSize(handle), kPiece);
  EXPECT_EQ(engine_.Downloader_GetFileCount(handle), 1);
  EXPECT_EQ(engine_.Downloader_GetFilePathName(handle, 0), (target_ / "issue.kxw").string());
  EXPECT_EQ(engine_.Downloader_GetFilePathName(handle, 1), std::nullopt);

  auto peers = engine_.GetDownloaderPeerInfoList(handle);
  ASSERT_TRUE(peers);
  ASSERT_EQ(peers->size(), 1u);
  EXPECT_EQ(peers->front().client, "TestSeeder 1.0");
  EXPECT_EQ(peers->front().address.rfind("127.0.0.1:", 0), 0u);
  EXPECT_EQ(peers->front().downloaded, content.size());
  EXPECT_EQ(engine_.Downloader_GetPeerNums(handle).seeds_connected, 1);
  EXPECT_TRUE(WaitUntil([&] { return engine_.GetKernelInfo().total_downloaded > 0; }));
  EXPECT_EQ(engine_.GetKernelInfo().listen_port, engine_.GetListenPort());

  engine_.Downloader_Pause(handle);
  EXPECT_EQ(engine_.Downloader_GetState(handle), kPaused);

  engine_.Downloader_Release(handle, true);
  EXPECT_EQ(engine_.Downloader_GetState(handle), kFailed);  // unknown now
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(target_ / "issue.kxw"); }));
}

TEST_F(BtEngineTest, OnlyWantedLeadingPiecesAreFetched) {
  const int pieces = 24;
  const std::string content = RandomBytes(pieces * kPiece, 3);
  fs::path torrent = MakeTorrent(source_.path(), "issue.kxw", {{"", content}}, true);
  seed_.Seed(torrent, source_.path());
  fs::path file = target_ / "issue.kxw";

  Handle handle = Add(torrent, 4);
  for (int window : {4, 8}) {
    SCOPED_TRACE(window);
    ASSERT_TRUE(WaitForState(handle, kFinished));
    EXPECT_EQ(engine_.Downloader_GetDownloadedBytes(handle), std::int64_t{window} * kPiece);
    std::string on_disk = ReadFile(file);
    ASSERT_GE(on_disk.size(), static_cast<std::size_t>(window * kPiece));
    EXPECT_EQ(on_disk.substr(0, window * kPiece), content.substr(0, window * kPiece));
    // Nothing of the unwanted pieces has been written.
    EXPECT_EQ(on_disk.find_first_not_of('\0', window * kPiece), std::string::npos);
    Want(handle, window + 4);
    EXPECT_EQ(engine_.Downloader_GetState(handle), kDownloading);
  }
  // Ended and added again (as when a task is suspended and re-created), the downloader
  // continues from the pieces on disk.
  engine_.Downloader_Release(handle, false);
  handle = Add(torrent, 16);
  ASSERT_TRUE(WaitForState(handle, kFinished));
  EXPECT_EQ(engine_.Downloader_GetDownloadedBytes(handle), std::int64_t{16} * kPiece);
  Want(handle, pieces);
  ASSERT_TRUE(WaitForState(handle, kSeeding));
  EXPECT_EQ(ReadFile(file), content);
}

// A downloader that comes back to the pieces it had (resumed after a pause, or added again
// into the place where it left them, also after a pause) takes them as they were, at once,
// while its file is as it was when they were written out; a file changed (also with its
// modification time put back), cut short or deleted since makes it check the file first, and
// it reports only the pieces that are sound.
TEST_F(BtEngineTest, ADownloaderComingBackToItsPiecesTakesThemOnlyWhileItsFileIsUnchanged) {
  using Change = std::function<void(const fs::path&, const std::string&)>;
  const auto flip = [](const fs::path& file, const std::string& content, std::size_t at) {
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(at));
    out.put(static_cast<char>(content[at] ^ 0x5a));
  };
  const struct {
    const char* change;
    Change make;
    int sound_pieces;
  } changes[] = {
      {"unchanged", [](const fs::path&, const std::string&) {}, 6},
      {"two bytes changed",
       [&](const fs::path& file, const std::string& content) {
         flip(file, content, 100);
         flip(file, content, 5 * kPiece + 9);
       },
       4},
      {"two bytes changed, modification time put back",
       [&](const fs::path& file, const std::string& content) {
         const auto written = fs::last_write_time(file);
         flip(file, content, 100);
         flip(file, content, 5 * kPiece + 9);
         fs::last_write_time(file, written);
       },
       4},
      {"cut short",
       [](const fs::path& file, const std::string&) { fs::resize_file(file, 3 * kPiece + 77); }, 3},
      {"deleted", [](const fs::path& file, const std::string&) { fs::remove(file); }, 0},
  };
  enum class Road { kReleasedAddedAgain, kPausedResumed, kPausedReleasedAddedAgain };
  const struct {
    const char* road;
    Road kind;
  } roads[] = {{"released, added again", Road::kReleasedAddedAgain},
               {"paused, resumed", Road::kPausedResumed},
               {"paused, released, added again", Road::kPausedReleasedAddedAgain}};
  unsigned salt = 40;
  for (const auto& road : roads) {
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(road.road) + ": " + c.change);
      const std::string name = "left" + std::to_string(salt) + ".kxw";
      const std::string content = RandomBytes(8 * kPiece, salt++);
      const fs::path torrent = MakeTorrent(source_.path(), name, {{"", content}}, true);
      const fs::path file = target_ / name;
      Handle handle = 0;
      {
        SeedSession seed;  // gone before the downloader comes back
        seed.Seed(torrent, source_.path());
        handle = Add(torrent, 6);
        ASSERT_TRUE(WaitUntil([&] {
          seed.ConnectTo(engine_.GetListenPort());
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          return engine_.Downloader_GetState(handle) == kFinished;
        }));
        if (road.kind == Road::kReleasedAddedAgain)
          engine_.Downloader_Release(handle, false);
        else
          engine_.Downloader_Pause(handle);
      }
      // A change made within the file clock's last tick would leave the time unchanged.
      const auto written = fs::last_write_time(file);
      WaitUntil([&] {
        return fs::file_time_type::clock::now() > written + std::chrono::milliseconds(20);
      });
      c.make(file, content);

      kxw::test::TraceRecorder trace("kxw.bt");
      if (road.kind == Road::kPausedResumed) {
        engine_.Downloader_Resume(handle);
      } else {
        if (road.kind == Road::kPausedReleasedAddedAgain) engine_.Downloader_Release(handle, false);
        handle = Add(torrent, 6);
      }
      ASSERT_TRUE(WaitUntil([&] {
        const int state = engine_.Downloader_GetState(handle);
        return state != kQueued && state != kChecking;
      }));
      EXPECT_EQ(trace.Has("files changed"), c.sound_pieces != 6);
      EXPECT_EQ(engine_.Downloader_GetDownloadedBytes(handle),
                std::int64_t{c.sound_pieces} * kPiece);
      EXPECT_EQ(engine_.Downloader_GetState(handle),
                c.sound_pieces == 6 ? kFinished : kDownloading);
      engine_.Downloader_Release(handle, true);
    }
  }
}

// A downloader paused while it holds every piece it wants, resumed, and then given more
// pieces to fetch, calls its seed again, though the seed never calls out and the tracker
// names no peers after the first answer.
TEST_F(BtEngineTest, AResumedDownloaderCallsItsSeedWhenItWantsMore) {
  kxw::service::LoopbackSeed seed;
  seed.NeverCallOut();
  std::atomic<int> stops{0};
  std::atomic<int> later{0};  // announces after the stop
  std::atomic<bool> name_seed{true};
  HttpServer tracker;
  tracker.AddHandler("/announce", [&](const kxw::service::HttpRequest& request) {
    if (request.Query("event") == "stopped")
      ++stops;
    else if (stops > 0)
      ++later;
    return TrackerReply(name_seed, seed.port());
  });
  const int pieces = 8;
  const std::string content = RandomBytes(pieces * kPiece, 9);
  const fs::path torrent = kxw::service::MakeTorrent(
      source_.path(), {"issue.kxw", content, kPiece, tracker.Url("/announce"), ""});
  seed.Seed(torrent, source_.path());

  Handle handle = Add(torrent, 2);
  ASSERT_TRUE(WaitUntil([&] { return engine_.Downloader_GetState(handle) == kFinished; }));
  name_seed = false;
  engine_.Downloader_Pause(handle);
  ASSERT_TRUE(WaitUntil([&] { return stops == 1; }));
  engine_.Downloader_Resume(handle);
  // Resumed while it has all it wants, it announces again (the tracker names no peer), or,
  // when its stop is still being announced, lets the limit pass: either way its session
  // has had its turns to look for peers to call before it wants more.
  WaitUntil([&] { return later > 0; }, std::chrono::seconds(10));
  EXPECT_EQ(engine_.Downloader_GetState(handle), kFinished);

  Want(handle, pieces);
  ASSERT_TRUE(WaitUntil([&] { return engine_.Downloader_GetState(handle) == kSeeding; }));
  EXPECT_EQ(ReadFile(target_ / "issue.kxw"), content);
}

// A paused downloader resumed at once reaches its seed again, though the seed never calls
// out, the tracker names no peer after the first answer, and the seed refuses a second
// connection from an address while it holds one, holding a uTP connection whose close it
// did not hear for a minute.
TEST_F(BtEngineTest, AResumedDownloaderReachesASeedThatHoldsItsConnections) {
  const struct {
    const char* seed;
    bool tcp_only;
  } cases[] = {{"TCP only", true}, {"TCP and uTP, closes lost", false}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    kxw::service::LoopbackSeed seed(64 * 1024);
    seed.NeverCallOut();
    seed.OneConnectionPerAddress();
    if (c.tcp_only) seed.TcpOnly();
    kxw::service::SeedRelay relay(seed.port());
    HttpServer tracker;
    std::atomic<bool> name_seed{true};
    tracker.AddHandler("/announce", [&](const kxw::service::HttpRequest&) {
      return TrackerReply(name_seed, relay.port());
    });
    const std::string content = RandomBytes(64 * kPiece, 20 + round);
    const std::string name = "held" + std::to_string(round++) + ".kxw";
    const fs::path torrent = kxw::service::MakeTorrent(
        source_.path(), {name, content, kPiece, tracker.Url("/announce"), ""});
    seed.Seed(torrent, source_.path());

    Handle handle = Add(torrent);
    ASSERT_TRUE(
        WaitUntil([&] { return engine_.Downloader_GetDownloadedBytes(handle) >= 4 * kPiece; }));
    name_seed = false;
    engine_.Downloader_Pause(handle);
    const std::int64_t paused = engine_.Downloader_GetDownloadedBytes(handle);
    engine_.Downloader_Resume(handle);
    // Its first calls are refused for as long as the seed holds a connection it thinks open.
    EXPECT_TRUE(
        WaitUntil([&] { return engine_.Downloader_GetDownloadedBytes(handle) > paused + kPiece; },
                  std::chrono::seconds(20)));
    engine_.Downloader_Release(handle, true);
  }
}

// A seed that speaks only uTP and never calls out is called over uTP once it has dropped the
// TCP call, and again after a pause, at once: the downloader gets the whole file.
TEST_F(BtEngineTest, ASeedThatRefusesTcpIsCalledOverUtp) {
  kxw::service::LoopbackSeed seed;
  seed.NeverCallOut();
  seed.UtpOnly();
  std::atomic<bool> name_seed{true};
  HttpServer tracker;
  tracker.AddHandler("/announce", [&](const kxw::service::HttpRequest&) {
    return TrackerReply(name_seed, seed.port());
  });
  const int pieces = 16;
  const std::string content = RandomBytes(pieces * kPiece, 31);
  const fs::path torrent = kxw::service::MakeTorrent(
      source_.path(), {"utp.kxw", content, kPiece, tracker.Url("/announce"), ""});
  seed.Seed(torrent, source_.path());

  kxw::test::TraceRecorder trace("kxw.bt");
  Handle handle = Add(torrent, 4);
  ASSERT_TRUE(WaitUntil([&] { return engine_.Downloader_GetState(handle) == kFinished; }));
  EXPECT_TRUE(trace.Has("called over uTP"));

  // Paused and resumed, it calls the seed again; the tracker no longer names it.
  name_seed = false;
  engine_.Downloader_Pause(handle);
  engine_.Downloader_Resume(handle);
  Want(handle, pieces);
  ASSERT_TRUE(WaitUntil([&] { return engine_.Downloader_GetState(handle) == kSeeding; }));
  EXPECT_EQ(ReadFile(target_ / "utp.kxw"), content);
}

TEST_F(BtEngineTest, MultiFileTorrentWithPaddingAndANewTopFolderName) {
  // A hybrid torrent pads its files to piece boundaries; the padding is no content.
  std::map<std::string, std::string> files = {{"a.pdf", RandomBytes(kPiece + 100, 4)},
                                              {"b.pdf", RandomBytes(2 * kPiece + 7, 5)}};
  fs::path torrent = MakeTorrent(source_.path(), "folder", files, false);
  seed_.Seed(torrent, source_.path());

  Handle handle = Add(torrent, -1, "期刊");
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(WaitForState(handle, kSeeding));
  ASSERT_EQ(engine_.Downloader_GetFileCount(handle), 2);
  std::int64_t total = 0;
  int index = 0;
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(engine_.Downloader_GetFilePathName(handle, index),
              (target_ / "期刊" / name).string());
    EXPECT_EQ(engine_.Downloader_GetFileSize(handle, index),
              static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(ReadFile(target_ / "期刊" / name), bytes);
    total += static_cast<std::int64_t>(bytes.size());
    ++index;
  }
  EXPECT_EQ(engine_.GetDownloaderInfo(handle)->total_size, total);
  EXPECT_EQ(engine_.Downloader_GetDownloadedBytes(handle), total);
}

// A name given to a torrent names its files: the single file; or, for several files, the
// folder they all go into side by side under their own file names (the name without its
// extension), the first with the name's extension, the pack, taking the name itself. Two files
// that would get one name refuse the torrent, and nothing is made.
TEST_F(BtEngineTest, ANameGivenNamesTheSingleFileOrTheFolderAndPackOfSeveral) {
  const std::string some = RandomBytes(100, 3);
  const struct {
    const char* torrent;
    std::map<std::string, std::string> files;
    const char* name;
    std::vector<std::string> paths;  // empty: refused
  } cases[] = {
      {"one.desktop", {{"", some}}, "晨报A1.KXW", {"晨报A1.KXW"}},
      {"two",
       {{"a/b/1.pdf", some}, {"a/b/1.pdf.lid", some}, {"sub/evil.desktop", some}, {"x.kxw", some}},
       "晨报A2.KXW",
       {"晨报A2/1.pdf", "晨报A2/1.pdf.lid", "晨报A2/evil.desktop", "晨报A2/晨报A2.KXW"}},
      {"three",
       {{"1.pdf", some}, {"2.KXW", some}, {"3.KXW", some}},
       "期刊",
       {"期刊/1.pdf", "期刊/2.KXW", "期刊/3.KXW"}},
      {"four", {{"a/1.pdf", some}, {"b/1.pdf", some}}, "晨报A4.KXW", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.torrent);
    const fs::path torrent = MakeTorrent(source_.path(), c.torrent, c.files, true);
    const Handle handle =
        engine_.Downloader_Initialize(torrent.string(), target_.path().string(), c.name);
    std::vector<std::string> paths;
    for (int i = 0; handle && i < engine_.Downloader_GetFileCount(handle); ++i)
      paths.push_back(fs::path(*engine_.Downloader_GetFilePathName(handle, i))
                          .lexically_relative(target_.path())
                          .generic_string());
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, c.paths);
    if (handle) engine_.Downloader_Release(handle, true);
  }
}

bool Executable(const fs::path& file) {
  return (fs::status(file).permissions() & (fs::perms::owner_exec | fs::perms::group_exec |
                                            fs::perms::others_exec)) != fs::perms::none;
}

// Files that the torrent flags executable never have an execute bit: not once made (an empty
// file is made when the torrent is added, without waiting for data), not while they download,
// not at the end.
TEST_F(BtEngineTest, FilesThatTheTorrentFlagsExecutableNeverHaveExecuteBits) {
  const struct {
    std::string name;
    std::map<std::string, std::string> files;
    bool v1_only;
    std::string newName;
    std::vector<fs::path> downloaded;
  } cases[] = {
      {"x1.kxw", {{"", RandomBytes(3 * kPiece, 7)}}, true, "晨报.KXW", {"晨报.KXW"}},
      {"x2",
       {{"a.KXW", RandomBytes(kPiece + 9, 8)}, {"b.KXW", "b"}},
       false,
       "",
       {"x2/a.KXW", "x2/b.KXW"}},
      {"x3", {{"a.KXW", RandomBytes(kPiece, 9)}, {"empty.sh", ""}}, true, "", {"x3/empty.sh"}},
  };
  for (const auto& c : cases) {
    // Files made with the execute bit go into the torrent flagged executable.
    for (const auto& [path, bytes] : c.files) {
      const fs::path file = path.empty() ? source_ / c.name : source_ / c.name / path;
      fs::create_directories(file.parent_path());
      kxw::test::WriteFile(file, "");
      fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
    }
    const fs::path torrent = MakeTorrent(source_.path(), c.name, c.files, c.v1_only);
    const lt::torrent_info info(torrent.string());
    ASSERT_TRUE(info.files().file_flags(lt::file_index_t{0}) & lt::file_storage::flag_executable);
    seed_.Seed(torrent, source_.path());

    const Handle handle = Add(torrent, 0, c.newName);
    for (const fs::path& file : c.downloaded) {
      EXPECT_TRUE(WaitUntil([&] { return fs::exists(target_.path() / file); })) << file;
      EXPECT_FALSE(Executable(target_.path() / file)) << file;
    }
    Want(handle, engine_.Downloader_GetPieceCount(handle));
    ASSERT_TRUE(WaitForState(handle, kSeeding)) << c.name;
    for (const fs::path& file : c.downloaded) {
      EXPECT_FALSE(Executable(target_.path() / file)) << file;
      EXPECT_TRUE(fs::is_regular_file(target_.path() / file)) << file;
    }
  }
}

TEST_F(BtEngineTest, RefusesNamesThatLeaveTheFolderAndDuplicateTorrents) {
  fs::path torrent = MakeTorrent(source_.path(), "issue.kxw", {{"", "data"}}, true);
  for (const char* name : {"../x", "a/b", ".."})
    EXPECT_EQ(engine_.Downloader_Initialize(torrent.string(), target_.path().string(), name), 0u)
        << name;
  EXPECT_EQ(engine_.Downloader_Initialize((source_ / "missing.torrent").string(),
                                          target_.path().string()),
            0u);
  Handle first = engine_.Downloader_Initialize(torrent.string(), target_.path().string());
  EXPECT_NE(first, 0u);
  EXPECT_EQ(engine_.Downloader_Initialize(torrent.string(), target_.path().string()), 0u);

  // Another engine in the same process is a world of its own.
  Engine other(LoopbackOnly());
  ASSERT_TRUE(other.Startup(0, kDefaultIdentifier));
  Handle second = other.Downloader_Initialize(torrent.string(), target_.path().string());
  EXPECT_NE(second, 0u);
  other.Shutdown();
  EXPECT_EQ(engine_.Downloader_GetState(first), kPaused);
}

TEST_F(BtEngineTest, WebSeedServesTheFile) {
  const std::string content = RandomBytes(12 * kPiece, 6);
  fs::path torrent = MakeTorrent(source_.path(), "issue.kxw", {{"", content}}, true);
  HttpServer server;
  server.ServeFolder(source_.path());
  server.SetThrottle(96 * 1024);

  Handle handle = Add(torrent);
  engine_.Downloader_AddHttpDownload(handle, server.Url("/issue.kxw"));
  std::optional<std::vector<PeerInfo>> peers;
  ASSERT_TRUE(WaitUntil([&] {
    peers = engine_.GetDownloaderPeerInfoList(handle);
    return peers && !peers->empty() && peers->front().client.rfind("URL seed", 0) == 0;
  }));
  // A web seed is no BitTorrent peer that the downloader could call again.
  EXPECT_FALSE(peers->front().lets_ask);
  server.SetThrottle(0);
  ASSERT_TRUE(WaitUntil([&] { return engine_.Downloader_GetState(handle) == kSeeding; }));
  EXPECT_EQ(ReadFile(target_ / "issue.kxw"), content);
  EXPECT_FALSE(server.Requests().front().Header("range").empty());
}

// A file that cannot be written stops the download; only libtorrent's alert says why, and the
// trace passes it on.
TEST_F(BtEngineTest, TheTraceSaysWhyAFileCannotBeWritten) {
  kxw::test::TraceRecorder trace("kxw.bt");
  fs::path torrent =
      MakeTorrent(source_.path(), "issue.kxw", {{"", RandomBytes(4 * kPiece)}}, true);
  fs::create_directory(target_ / "issue.kxw");  // where the file should go
  HttpServer server;
  server.ServeFolder(source_.path());
  Handle handle = Add(torrent);
  engine_.Downloader_AddHttpDownload(handle, server.Url("/issue.kxw"));
  EXPECT_TRUE(WaitUntil([&] { return trace.Has("file_error"); }));
}

TEST_F(BtEngineTest, ProxyCarriesWebSeedRequests) {
  fs::path torrent = MakeTorrent(source_.path(), "issue.kxw", {{"", RandomBytes(kPiece)}}, true);
  HttpServer proxy;
  engine_.SetProxy({"127.0.0.1", proxy.port(), "", "", kHttpProxy});
  Handle handle = Add(torrent);
  engine_.Downloader_AddHttpDownload(handle, "http://127.0.0.1:65000/issue.kxw");
  ASSERT_TRUE(WaitUntil([&] { return !proxy.Requests().empty(); }));
  EXPECT_EQ(proxy.Requests().front().target, "http://127.0.0.1:65000/issue.kxw");
}

TEST(BtEngineLifeTest, SizesBeyondTwoGibibytes) {
  // A torrent of one 3 GiB file, described only (its pieces are never fetched).
  TempFolder folder;
  const std::int64_t size = std::int64_t{3} << 30;
  libtorrent::file_storage storage;
  storage.add_file("big.kxw", size);
  libtorrent::create_torrent maker(storage, 4 << 20, libtorrent::create_torrent::v1_only);
  const std::string dummy(20, 'x');
  for (auto piece : storage.piece_range())
    maker.set_hash(piece, libtorrent::sha1_hash(dummy.data()));
  std::vector<char> encoded;
  libtorrent::bencode(std::back_inserter(encoded), maker.generate());
  kxw::test::WriteFile(folder / "big.torrent", std::string(encoded.begin(), encoded.end()));

  Engine engine(LoopbackOnly());
  ASSERT_TRUE(engine.Startup(0, kDefaultIdentifier));
  Handle handle =
      engine.Downloader_Initialize((folder / "big.torrent").string(), (folder / "out").string());
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(engine.GetDownloaderInfo(handle)->total_size, size);
  EXPECT_EQ(engine.Downloader_GetFileSize(handle, 0), size);
  EXPECT_EQ(engine.Downloader_GetPieceCount(handle), 768);
}

TEST(BtEngineLifeTest, RestartsOnAnyPortWhenItsPortIsTaken) {
  Engine first(LoopbackOnly()), second(LoopbackOnly());
  ASSERT_TRUE(first.Startup(0, kDefaultIdentifier));
  std::uint16_t taken = first.GetListenPort();
  ASSERT_NE(taken, 0);
  ASSERT_TRUE(second.Startup(taken, kDefaultIdentifier));
  EXPECT_NE(second.GetListenPort(), taken);
  second.PreShutdown();
  second.Shutdown();
  EXPECT_EQ(second.GetListenPort(), 0);
  ASSERT_TRUE(second.Startup(0, kDefaultIdentifier));
  EXPECT_NE(second.GetListenPort(), 0);
  EXPECT_NE(second.GetListenPort(), taken);
}

}  // namespace
}  // namespace bt
