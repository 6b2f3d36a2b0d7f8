// The stand-in as its own process: port file, data folder, switching a path's behaviour
// through its control requests (which need the secret its starter gave it), and its end.
#include <gtest/gtest.h>
#include <signal.h>
#include <libtorrent/torrent_info.hpp>

#include <string>

#include "common/pack_reader.h"
#include "platform/win/tests/child_processes.h"
#include "service/login_routes.h"
#include "service/loopback_swarm.h"
#include "service/portal_routes.h"
#include "service/sample_issues.h"
#include "service/standin_control.h"
#include "service/tests/http_get.h"
#include "tests/support/test_folder.h"

namespace {

using kxw::test::Get;
using kxw::test::ReadFile;
using Reply = kxw::test::GetReply;

int PieceLength(const std::filesystem::path& torrent) {
  return libtorrent::torrent_info(torrent.string()).piece_length();
}

// A stand-in process on a free port serving folder/"data", started as its starters start
// it: with a secret file of its own (unless `withSecret` is false); ended with the object.
class StandIn {
 public:
  explicit StandIn(const kxw::test::TempFolder& folder, bool samples = false,
                   bool withSecret = true)
      : secret_(kxw::service::NewControlSecret()) {
    const std::string portFile = (folder / "port").string();
    std::vector<std::string> args = {"--port",      "0",     "--data", (folder / "data").string(),
                                     "--port-file", portFile};
    if (withSecret) {
      kxw::test::WriteFile(folder / "secret", secret_ + "\n");
      args.insert(args.end(), {"--secret-file", (folder / "secret").string()});
    }
    if (samples) args.push_back("--samples");
    pid_ = processes_.Start((kxw::test::StageDir() / "System" / "standin").string(), args);
    EXPECT_GT(pid_, 0);
    EXPECT_TRUE(kxw::test::WaitUntil([&] { return !ReadFile(portFile).empty(); }));
    base_ = "http://127.0.0.1:" + std::to_string(std::stoi(ReadFile(portFile)));
  }
  ~StandIn() {
    kill(pid_, SIGTERM);
    EXPECT_TRUE(kxw::test::ExitedWith(processes_.Wait(pid_), 0));
  }

  const std::string& base() const { return base_; }
  const std::string& secret() const { return secret_; }
  // A control request with the stand-in's secret.
  Reply Control(const std::string& target) const {
    const kxw::service::ControlReply reply = kxw::service::AskStandIn(base_ + target, secret_);
    return {reply.status, reply.body};
  }

 private:
  kxw::test::ChildProcesses processes_;
  pid_t pid_ = -1;
  std::string base_;
  std::string secret_;
};

TEST(StandInTest, ServesItsDataFolderAndSwitchesBehaviourOnRequest) {
  kxw::test::TempFolder folder;
  std::filesystem::create_directories(folder / "data" / "pages");
  kxw::test::WriteFile(folder / "data" / "pages" / "a.htm", "<html>a</html>");
  StandIn standIn(folder);
  const std::string& base = standIn.base();

  EXPECT_EQ(standIn.Control("/__standin/ping").body, "ok\n");
  EXPECT_EQ(Get(base + "/pages/a.htm").body, "<html>a</html>");
  EXPECT_EQ(standIn.Control("/__standin/behaviour?path=/pages/a.htm&mode=error").status, 200);
  EXPECT_EQ(Get(base + "/pages/a.htm").status, 500);
  EXPECT_EQ(standIn.Control("/__standin/behaviour?path=/pages/a.htm&mode=refused").status, 200);
  EXPECT_EQ(Get(base + "/pages/a.htm").status, 0);
  EXPECT_EQ(standIn.Control("/__standin/behaviour?path=/pages/a.htm&mode=huge").status, 200);
  EXPECT_EQ(standIn.Control("/__standin/behaviour?path=/pages/a.htm&mode=bogus").status, 400);
  EXPECT_EQ(standIn.Control("/__standin/behaviour?path=/__standin/ping&mode=error").status, 400);
  EXPECT_EQ(standIn.Control("/__standin/behaviour?path=/pages/a.htm&mode=good").status, 200);
  EXPECT_EQ(Get(base + "/pages/a.htm").status, 200);
  EXPECT_EQ(standIn.Control("/__standin/requests").body,
            "/pages/a.htm\n/pages/a.htm\n/pages/a.htm\n/pages/a.htm\n");
}

// Every path refused or failing: the control requests still answer, so the stand-in can be
// switched back.
TEST(StandInTest, ControlRequestsAnswerWhateverTheBehaviourOfEveryPath) {
  kxw::test::TempFolder folder;
  std::filesystem::create_directories(folder / "data" / "pages");
  kxw::test::WriteFile(folder / "data" / "pages" / "a.htm", "<html>a</html>");
  StandIn standIn(folder);
  for (const char* mode : {"refused", "error", "slow"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(standIn.Control("/__standin/slow?ms=600000").status, 200);
    ASSERT_EQ(standIn.Control(std::string("/__standin/behaviour?path=&mode=") + mode).status, 200);
    if (std::string(mode) != "slow") {
      EXPECT_NE(Get(standIn.base() + "/pages/a.htm").status, 200);
    }
    EXPECT_EQ(standIn.Control("/__standin/ping").body, "ok\n");
    EXPECT_EQ(standIn.Control("/__standin/behaviour?path=&mode=good").status, 200);
    EXPECT_EQ(Get(standIn.base() + "/pages/a.htm").status, 200);
  }
}

// Control requests answer only the secret that the starter gave; a stand-in started without
// one answers none.
TEST(StandInTest, ControlRequestsNeedTheStartersSecret) {
  kxw::test::TempFolder folder;
  std::filesystem::create_directories(folder / "data" / "bt");
  kxw::test::WriteFile(folder / "data" / "bt" / "a.pdf", std::string(40000, 'a'));
  StandIn standIn(folder);
  const std::string login = standIn.base() + "/__standin/behaviour?path=/a&mode=error";
  const std::string seed = standIn.base() + "/__standin/seed?file=/bt/a.pdf&torrent=/bt/a.KXT";
  struct Case {
    std::string url, secret;
    long status;
  } cases[] = {
      {login, "", 403},
      {login, "wrong", 403},
      {login, standIn.secret() + "x", 403},
      {login, standIn.secret().substr(1), 403},
      {seed, "", 403},
      {standIn.base() + "/__standin/ping", "", 403},
      {standIn.base() + "/%5F_standin/ping", standIn.secret(), 404},
      {login, standIn.secret(), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " " + c.secret);
    EXPECT_EQ(kxw::service::AskStandIn(c.url, c.secret).status, c.status);
  }
  EXPECT_EQ(Get(standIn.base() + "/__standin/ping").status, 403);
  EXPECT_FALSE(std::filesystem::exists(folder / "data" / "bt" / "a.KXT"));

  kxw::test::TempFolder other;
  std::filesystem::create_directories(other / "data");
  StandIn withoutSecret(other, false, /*withSecret=*/false);
  EXPECT_EQ(kxw::service::AskStandIn(withoutSecret.base() + "/__standin/ping", "").status, 403);
}

TEST(StandInTest, ServesGuidesAndPacksByRangeAndSlowly) {
  kxw::test::TempFolder folder;
  std::filesystem::create_directories(folder / "data" / "issues");
  kxw::test::WriteFile(folder / "data" / "issues" / "a.KXG", "KXWDownFileType##**u##**##**t##**1");
  kxw::test::WriteFile(folder / "data" / "issues" / "a.KXW", std::string(4096, 'p') + "end");
  StandIn standIn(folder);
  const std::string& base = standIn.base();
  EXPECT_EQ(Get(base + "/issues/a.KXG").body, "KXWDownFileType##**u##**##**t##**1");
  EXPECT_EQ(standIn.Control("/__standin/throttle?bps=2048").status, 200);
  const Reply tail = Get(base + "/issues/a.KXW", {.range = "4096-"});
  EXPECT_EQ(tail.status, 206);
  EXPECT_EQ(tail.body, "end");
  EXPECT_EQ(Get(base + "/issues/a.KXW").body.size(), 4099u);
  EXPECT_EQ(standIn.Control("/__standin/throttle?bps=x").status, 400);
  EXPECT_EQ(standIn.Control("/__standin/throttle?bps=0").status, 200);
}

// A data update announced to the next login is still handed out when the stand-in is started
// again on its data folder (a demonstration run ends its stand-in with the client), and only
// once.
TEST(StandInTest, AnnouncedUpdateOutlivesARestart) {
  kxw::test::TempFolder folder;
  std::filesystem::create_directories(folder / "data" / "update");
  kxw::test::WriteFile(folder / "data" / kxw::service::kUpdateArchive, "PK");
  {
    StandIn first(folder);
    EXPECT_NE(Get(first.base() + kxw::service::kUpdateRequestPath).body.find("id=\"announced\""),
              std::string::npos);
  }
  std::filesystem::remove(folder / "port");
  StandIn second(folder);
  const std::string login = second.base() + kxw::service::kLoginPath + "?UserID=R1";
  const std::string update = second.base() + "/" + kxw::service::kUpdateArchive;
  const std::string announced = Get(login).body;
  EXPECT_NE(announced.find("KXWLongReturnOK$$##" + update + "$$##"), std::string::npos)
      << announced;
  EXPECT_EQ(Get(login).body.find(update), std::string::npos);
}

// A demonstration run: the newspaper channel lists today's announced issues, the watcher's
// guide of each is the listed one, and the pack behind it opens with readable DjVu pages.
TEST(StandInTest, WritesSampleIssuesIntoAnEmptyDataFolder) {
  kxw::test::TempFolder folder;
  std::filesystem::create_directories(folder / "data");
  StandIn standIn(folder, /*samples=*/true);
  const std::string& base = standIn.base();

  const std::string channel = Get(base + "/portal/channel1.htm").body;
  const std::string link = "<a href=\"/guides/";
  std::vector<std::string> keys;  // of the issues over HTTP
  std::string pictorial, edition;
  for (std::size_t at = channel.find(link); at != std::string::npos; at = channel.find(link, at)) {
    at += link.size();
    const std::string key = channel.substr(at, channel.find(".KXG\"", at) - at);
    (key[0] == 'T' ? pictorial : key[0] == 'E' ? edition : keys.emplace_back()) = key;
  }
  ASSERT_EQ(keys.size(), 2u) << channel;
  EXPECT_NE(channel.find("南方晨报"), std::string::npos);
  EXPECT_NE(channel.find("北方周刊"), std::string::npos);

  // The pictorial: its guide names the torrent that the stand-in made when it started
  // seeding, and its tracker names the seed.
  ASSERT_FALSE(pictorial.empty()) << channel;
  const std::string torrentUrl =
      base + "/" + kxw::service::kTorrentFolder + "/" + pictorial + ".KXT";
  const std::string torrentGuide = Get(base + "/guides/" + pictorial + ".KXG").body;
  EXPECT_EQ(torrentGuide.rfind("KXWDownFileType_TB##**" + torrentUrl + "##**", 0), 0u)
      << torrentGuide;
  const Reply torrent = Get(torrentUrl);
  EXPECT_EQ(torrent.status, 200);
  EXPECT_GT(torrent.body.size(), 100u);
  EXPECT_NE(Get(base + "/announce?info_hash=x").body.find("peers"), std::string::npos);
  // The digital edition.
  ASSERT_FALSE(edition.empty()) << channel;
  const std::string editionUrl = base + "/" + kxw::service::kEditionFolder + "/" + edition + ".KXH";
  const std::string editionGuide = Get(base + "/guides/" + edition + ".KXG").body;
  EXPECT_EQ(editionGuide.rfind("KXWDownFileType_HtmFile##**" + editionUrl + "##**", 0), 0u)
      << editionGuide;
  EXPECT_EQ(Get(editionUrl).status, 200);

  // The login shows the pop-up ad window with the stand-in's page; the data update comes
  // with the one login after it was asked for.
  const std::string login = base + kxw::service::kLoginPath + "?UserID=R1";
  const std::string popup = std::string("3$$##") + base + kxw::service::kPopupAdPagePath;
  EXPECT_NE(Get(login).body.find(popup), std::string::npos);
  const std::string update = base + "/" + kxw::service::kUpdateArchive;
  EXPECT_EQ(Get(login).body.find(update), std::string::npos);
  EXPECT_NE(Get(base + kxw::service::kUpdateRequestPath).body.find("id=\"announced\""),
            std::string::npos);
  const std::string announced = Get(login).body;
  EXPECT_NE(announced.find("KXWLongReturnOK$$##" + update + "$$##"), std::string::npos)
      << announced;
  EXPECT_NE(announced.find(popup), std::string::npos);
  EXPECT_EQ(Get(login).body.find(update), std::string::npos);
  const Reply archive = Get(update);
  EXPECT_EQ(archive.status, 200);
  EXPECT_EQ(archive.body.substr(0, 2), "PK");

  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    const std::string guide = Get(base + "/guides/" + key + ".KXG").body;
    EXPECT_EQ(Get(base + "/portal/guides/" + key + ".KXG").body, guide);
    const std::string packUrl = base + "/issues/" + key + ".KXW";
    ASSERT_EQ(guide.rfind("KXWDownFileType##**" + packUrl + "##**", 0), 0u) << guide;
    const Reply pack = Get(packUrl);
    ASSERT_EQ(pack.status, 200);
    const std::string copy = (folder / (key + ".KXW")).string();
    kxw::test::WriteFile(copy, pack.body);
    const auto reader = kxw::PackReader::Open(copy);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->header().documentType, kxw::kDjvuInPack);
    EXPECT_EQ(reader->header().totalLength, static_cast<std::int32_t>(pack.body.size()));
    ASSERT_EQ(reader->header().pageCount, 2);
    for (std::size_t page = 0; page < 2; ++page) {
      const auto bytes = reader->ReadPage(page);
      ASSERT_TRUE(bytes);
      ASSERT_GT(bytes->size(), 1000u);
      const std::string head(bytes->begin(), bytes->begin() + 16);
      EXPECT_EQ(head.substr(0, 8), "AT&TFORM");
      EXPECT_EQ(head.substr(12, 4), "DJVU");
    }
  }
}

TEST(StandInTest, SeedsTorrentsOfItsDataFolderAndNamesTheSeedAsTracker) {
  kxw::test::TempFolder folder;
  std::filesystem::create_directories(folder / "data" / "bt");
  kxw::test::WriteFile(folder / "data" / "bt" / "a.pdf", std::string(40000, 'a'));
  StandIn standIn(folder);
  const std::string& base = standIn.base();
  // No seed yet: the tracker names no peer.
  EXPECT_EQ(Get(base + "/announce?info_hash=x").body.find("127.0.0.1"), std::string::npos);
  for (const char* bad :
       {"file=/bt/none.pdf&torrent=/bt/a.KXT",
        "file=/bt/a.pdf&torrent=", "file=/../port&torrent=/bt/a.KXT",
        "file=/bt/a.pdf&torrent=/../a.KXT", "file=/bt/a.pdf&torrent=/bt/a.KXT&piece=8192",
        "file=/bt/a.pdf&torrent=/bt/a.KXT&piece=24576", "file=/bt/a.pdf&torrent=/bt/a.KXT&piece=x"})
    EXPECT_EQ(standIn.Control(std::string("/__standin/seed?") + bad).status, 400) << bad;
  const Reply seeded = standIn.Control("/__standin/seed?file=/bt/a.pdf&torrent=/bt/t/a.KXT");
  EXPECT_EQ(seeded.status, 200);
  ASSERT_TRUE(std::filesystem::exists(folder / "data" / "bt" / "t" / "a.KXT"));
  EXPECT_EQ(seeded.body, kxw::service::InfoHash(folder / "data" / "bt" / "t" / "a.KXT") + "\n");
  EXPECT_EQ(Get(base + "/bt/t/a.KXT").body, ReadFile(folder / "data" / "bt" / "t" / "a.KXT"));
  EXPECT_NE(Get(base + "/announce?info_hash=x").body.find("peers"), std::string::npos);
  // Larger pieces: another torrent of the same file.
  const Reply large =
      standIn.Control("/__standin/seed?file=/bt/a.pdf&torrent=/bt/b.KXT&piece=32768");
  EXPECT_EQ(large.status, 200);
  EXPECT_NE(large.body, seeded.body);
  EXPECT_EQ(PieceLength(folder / "data" / "bt" / "b.KXT"), 32768);
}

// Unless a request names the piece size, a torrent has the pieces that a publisher's tool
// would choose for its file: libtorrent's choice, never below 256 KiB for a file of more than
// a few MiB, so that a download that wants a few pieces at a time is not held to a crawl.
TEST(StandInTest, SeedsAFileInPiecesOfThePublishersSize) {
  const struct {
    std::size_t size;
    int piece;
  } cases[] = {{40'000, 16 * 1024}, {2'000'000, 16 * 1024}, {6'000'000, 256 * 1024}};
  kxw::test::TempFolder folder;
  std::filesystem::create_directories(folder / "data" / "bt");
  StandIn standIn(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string name = std::to_string(c.size);
    kxw::test::WriteFile(folder / "data" / "bt" / (name + ".pdf"), std::string(c.size, 'p'));
    EXPECT_EQ(
        standIn.Control("/__standin/seed?file=/bt/" + name + ".pdf&torrent=/bt/" + name + ".KXT")
            .status,
        200);
    EXPECT_EQ(PieceLength(folder / "data" / "bt" / (name + ".KXT")), c.piece);
  }
}

TEST(StandInTest, RefusesABadCommandLine) {
  kxw::test::ChildProcesses processes;
  const std::string program = (kxw::test::StageDir() / "System" / "standin").string();
  EXPECT_TRUE(kxw::test::ExitedWith(processes.Wait(processes.Start(program, {"--port", "x"})), 2));
  EXPECT_TRUE(kxw::test::ExitedWith(
      processes.Wait(processes.Start(program, {"--port", "0", "--data", "/no/such/folder"})), 1));
  kxw::test::TempFolder folder;
  kxw::test::WriteFile(folder / "secret", "\n");
  EXPECT_TRUE(kxw::test::ExitedWith(
      processes.Wait(processes.Start(program, {"--port", "0", "--data", folder.path().string(),
                                               "--secret-file", (folder / "secret").string()})),
      1));
}

}  // namespace
