// Torrent and digital-edition requests against the stand-in of the service: the torrent
// tried again at the next BitTorrent server, downloaded from the stand-in's seed; the
// digital edition recorded and opened through its file type; the request guard; an issue
// flagged executable that opens in the reader and never runs; an issue saved as its guide
// names it, whatever the torrent calls its file.
#include <sys/stat.h>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/torrent_info.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "client/downloads/guide_fetches.h"
#include "client/downloads/guide_opener.h"
#include "client/downloads/task_menu.h"
#include "client/downloads/tests/downloads_fixture.h"
#include "install/client_databases.h"
#include "platform/bt/engine.h"
#include "platform/win/file_types.h"
#include "platform/win/message.h"
#include "service/loopback_swarm.h"
#include "service/service_routes.h"
#include "service/standin_control.h"
#include "tests/support/trace_recorder.h"

namespace harrowen::test {
namespace {

namespace fs = std::filesystem;
namespace lt = libtorrent;
using kxw::test::ReadFile;

int CountRequests(const kxw::service::HttpServer& server, const std::string& target) {
  int count = 0;
  for (const auto& request : server.Requests()) count += request.target == target;
  return count;
}

class GuideFetchesTest : public DownloadsTest {
 protected:
  void SetUp() override {
    DownloadsTest::SetUp();
    fs::create_directories(data_ / "bt");
    fs::create_directories(data_ / "ed");
    kxw::service::RegisterServiceRoutes(standin_, data_, controlSecret_);
    StartCentre(0);
    // The reader notes each document it is started on, and opens the pack type too.
    kxw::test::WriteFile(reader_, "#!/bin/sh\necho \"$1\" >> \"$0.log\"\n");
    chmod(reader_.c_str(), 0700);
    ASSERT_TRUE(win::RegisterFileTypeInTable(
        {".KXW", "KXW.Doc", "Tessaly文档", "", "", reader_.string(), false}));
    FetchHost host;
    host.armAfterRead = [this] { ++afterRead_; };
    host.downloadDir = [this] { return DownloadDir(); };
    host.btBases = [this] { return bases_; };
    host.readerCommand = [this] { return reader_.string() + " "; };
    fetches_ = std::make_unique<GuideFetches>(host, *records_, *core_);
    shown_.answer = [this](const win::Message& m) {
      messages_.push_back(m.text);
      return win::MessageAnswer::kOk;
    };
  }
  void TearDown() override {
    fetches_.reset();
    DownloadsTest::TearDown();
    standin_.Stop();
  }
  // A guide's fields 1 to 8.
  static std::vector<std::string> Fields(const std::string& url, const std::string& id,
                                         const std::string& seeds = "") {
    return {url, "2026-12-13", "晨报", id, "北京", "报纸", "http://i/", seeds};
  }
  bool FetchEnded() { return fetches_->RequestGuard.empty(); }
  // The stand-in's answer to a seed request (`query`: its file, torrent and comment): the
  // torrent's info hash and a line end.
  std::string Seed(const std::string& query) {
    return kxw::service::AskStandIn(standin_.Url("/__standin/seed?" + query), controlSecret_).body;
  }
  // The HTML reader that editions (".KXH") open in, noting each one, and the stand-in's
  // edition e1; empty when the type cannot be registered.
  fs::path EditionOpener() {
    const fs::path opener = folder_ / "htmreader";
    kxw::test::WriteFile(opener, "#!/bin/sh\necho \"$1\" >> \"$0.log\"\n");
    chmod(opener.c_str(), 0700);
    kxw::test::WriteFile(data_ / "ed" / "e1.KXH", "<html>电子版</html>");
    if (!win::RegisterFileTypeInTable(
            {".KXH", "KXH.File", "Tessaly电子版", "", "", opener.string(), false}))
      return {};
    return opener;
  }
  // The documents the reader was started on or opened, one line each.
  std::string ReaderLog() const { return ReadFile(reader_.string() + ".log"); }
  // Waits until the stand-in's torrent of `issue` (in its folder "bt") has been asked for by
  // the guide of BookID `id` and its issue downloaded whole.
  ::testing::AssertionResult Downloaded(const std::string& issue, const std::string& id,
                                        const std::string& source) {
    const std::string hash =
        kxw::service::AskStandIn(
            standin_.Url("/__standin/seed?file=/bt/" + issue + "&torrent=/bt/" + id + ".KXT"),
            controlSecret_)
            .body;
    if (hash.size() != 41) return ::testing::AssertionFailure() << "not seeded: " << hash;
    fetches_->StartTorrentGuide(Fields(standin_.Url("/bt/" + id + ".KXT"), id));
    if (!RunUntil(
            [&] {
              const auto record = records_->FindByBookId(id);
              return record && record->DownStart == kDownFinished &&
                     ReadFile(record->Locat_DownFileName) == source;
            },
            std::chrono::seconds(120)))
      return ::testing::AssertionFailure() << "not downloaded";
    return ::testing::AssertionSuccess();
  }

  fs::path data_ = folder_ / "standin";
  kxw::service::HttpServer standin_;
  const std::string controlSecret_ = kxw::service::NewControlSecret();
  std::unique_ptr<GuideFetches> fetches_;
  std::vector<std::string> bases_;
  std::vector<std::string> messages_;
  int afterRead_ = 0;
  const fs::path reader_ = folder_ / "Pagrin";
};

TEST_F(GuideFetchesTest, TorrentMissingAtItsUrlIsFetchedFromTheNextServerAndDownloadsFromTheSeed) {
  const std::string source = kxw::service::RandomBytes(300 * 1024, 7);
  kxw::test::WriteFile(data_ / "bt" / "issue.pdf", source);
  const std::string hash =
      kxw::service::AskStandIn(
          standin_.Url(
              "/__standin/seed?file=/bt/issue.pdf&torrent=/bt/t1.KXT&comment=晨报_2026-12-13"),
          controlSecret_)
          .body;
  ASSERT_EQ(hash.size(), 41u) << hash;
  // The guide names the fixture's server, which answers 404; the first base is the stand-in.
  bases_ = {standin_.Url(""), "http://127.0.0.1:1"};
  fetches_->StartTorrentGuide(Fields(server_.Url("/bt/t1.KXT"), "T1"));
  EXPECT_EQ(fetches_->RequestGuard, "晨报 2026-12-13");
  EXPECT_EQ(afterRead_, 0);  // no reader yet: the task of the torrent starts it

  ASSERT_TRUE(RunUntil([&] { return FetchEnded(); }));
  EXPECT_EQ(CountRequests(server_, "/bt/t1.KXT"), 1);
  EXPECT_EQ(CountRequests(standin_, "/bt/t1.KXT"), 1);
  EXPECT_EQ(fetches_->FetchRetry, 1);
  EXPECT_TRUE(messages_.empty());
  ASSERT_EQ(core_->Rows().size(), 1u);
  const TaskRow& row = core_->Rows()[0];
  EXPECT_EQ(row[kColTitle], "晨报");
  EXPECT_EQ(row[kColDate], "2026-12-13");
  EXPECT_EQ(row[kColKey] + "\n", hash);
  EXPECT_EQ(row[kColGuide], core_->Folders.guideFolder + "/晨报T1.KXT");
  EXPECT_TRUE(fs::exists(row[kColGuide]));
  EXPECT_FALSE(fs::exists(core_->Folders.guideFolder + "/晨报T1.sta"));
  const auto record = records_->FindByBookId("T1");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Url_FileName + "\n", hash);
  EXPECT_EQ(record->Locat_DownFileName, DownloadDir() + "/晨报T1.KXW");
  EXPECT_EQ(record->BookName, "晨报2026-12-13");

  const std::string target = DownloadDir() + "/晨报T1.KXW";
  EXPECT_TRUE(RunUntil([&] { return fs::exists(target) && ReadFile(target) == source; },
                       std::chrono::seconds(120)));
}

// An issue that is also a program, in a torrent that flags it executable: downloaded, it opens
// in the reader from the guide, the task menu and the library, and never runs.
TEST_F(GuideFetchesTest, IssueThatTheTorrentFlagsExecutableOpensInTheReaderAndNeverRuns) {
  const fs::path ran = folder_ / "ran";
  const fs::path issue = data_ / "bt" / "x.KXW";
  const std::string source = "#!/bin/sh\necho ran >> '" + ran.string() + "'\nexit 0\n" +
                             kxw::service::RandomBytes(100 * 1024, 9);
  kxw::test::WriteFile(issue, source);
  chmod(issue.c_str(), 0755);
  const std::string hash =
      kxw::service::AskStandIn(standin_.Url("/__standin/seed?file=/bt/x.KXW&torrent=/bt/x.KXT"),
                               controlSecret_)
          .body;
  ASSERT_EQ(hash.size(), 41u) << hash;
  // Slow enough that the task is still in the task list when its file is there.
  ASSERT_EQ(
      kxw::service::AskStandIn(standin_.Url("/__standin/seedlimit?bps=20000"), controlSecret_).body,
      "ok\n");
  bases_ = {standin_.Url("")};
  const std::string local = DownloadDir() + "/晨报X1.KXW";
  std::string opened;
  const auto OpenedOnceMore = [&] {
    opened += local + "\n";
    return RunUntil([&] { return ReaderLog() == opened; });
  };

  fetches_->StartTorrentGuide(Fields(standin_.Url("/bt/x.KXT"), "X1"));
  ASSERT_TRUE(RunUntil([&] { return core_->Rows().size() == 1 && fs::exists(local); }));
  TaskCommands(*core_, *records_).OpenTaskFile(0);
  EXPECT_TRUE(OpenedOnceMore()) << "task menu";

  ASSERT_EQ(
      kxw::service::AskStandIn(standin_.Url("/__standin/seedlimit?bps=0"), controlSecret_).body,
      "ok\n");
  ASSERT_TRUE(RunUntil(
      [&] {
        const auto record = records_->FindByBookId("X1");
        return record && record->DownStart == kDownFinished && ReadFile(local) == source;
      },
      std::chrono::seconds(120)));
  EXPECT_TRUE(RunUntil([&] {
    return (fs::status(local).permissions() & fs::perms::owner_exec) == fs::perms::none;
  }));
  fetches_->StartTorrentGuide(Fields(standin_.Url("/bt/x.KXT"), "X1"));
  EXPECT_TRUE(OpenedOnceMore()) << "guide";
  OpenIssueFile(records_->FindByBookId("X1")->Locat_DownFileName, shown_);
  EXPECT_TRUE(OpenedOnceMore()) << "library";
  EXPECT_FALSE(fs::exists(ran));
  EXPECT_TRUE(messages_.empty());
}

// A torrent names its file as it likes, a launcher or a script among them: the issue is saved
// under the name its guide gives it, as a pack, and opens in the reader from the guide and
// the library. Nothing goes to the desktop's opener and nothing runs.
TEST_F(GuideFetchesTest, TorrentThatNamesItsFileIsSavedAsItsGuideNamesItAndOpensInTheReader) {
  const fs::path bin = folder_ / "bin";
  fs::create_directories(bin);
  kxw::test::WriteFile(bin / "xdg-open", "#!/bin/sh\necho \"$1\" >> \"$0.log\"\n");
  chmod((bin / "xdg-open").c_str(), 0700);
  const std::string path = getenv("PATH");
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  const fs::path ran = folder_ / "ran";
  bases_ = {standin_.Url("")};
  const struct {
    const char* name;
    const char* id;
  } cases[] = {{"evil.desktop", "D1"}, {"evil.sh", "S1"}};
  std::string opened;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = "[Desktop Entry]\nType=Application\nExec=sh -c 'echo ran >> " +
                               ran.string() + "'\n#!/bin/sh\necho ran >> '" + ran.string() + "'\n" +
                               kxw::service::RandomBytes(50 * 1024, 5);
    kxw::test::WriteFile(data_ / "bt" / c.name, source);
    ASSERT_TRUE(Downloaded(c.name, c.id, source));
    const std::string local = DownloadDir() + "/晨报" + c.id + ".KXW";
    EXPECT_EQ(records_->FindByBookId(c.id)->Locat_DownFileName, local);
    // The task, in the task list or among the finished ones, by its torrent.
    std::vector<TaskRow> tasks = core_->Rows();
    tasks.insert(tasks.end(), core_->FinishedList().begin(), core_->FinishedList().end());
    const auto task = std::find_if(tasks.begin(), tasks.end(), [&](const TaskRow& row) {
      return row[kColGuide] == core_->Folders.guideFolder + "/晨报" + c.id + ".KXT";
    });
    ASSERT_NE(task, tasks.end());
    EXPECT_EQ((*task)[kColFileName], "晨报" + std::string(c.id) + ".KXW");
    EXPECT_FALSE(fs::exists(DownloadDir() + "/" + c.name));

    fetches_->StartTorrentGuide(Fields(standin_.Url("/bt/" + std::string(c.id) + ".KXT"), c.id));
    opened += local + "\n";
    EXPECT_TRUE(RunUntil([&] { return ReaderLog() == opened; })) << "guide";
    OpenIssueFile(local, shown_);
    opened += local + "\n";
    EXPECT_TRUE(RunUntil([&] { return ReaderLog() == opened; })) << "library";
  }
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(fs::exists(bin / "xdg-open.log"));
  EXPECT_FALSE(fs::exists(ran));
  EXPECT_TRUE(messages_.empty());
}

// A torrent of several files in folders of its own, one of them a launcher that the torrent
// flags executable: its files go side by side into one folder named by the guide, each under
// its own file name (the page files beside the pack, as the reader looks for them), the pack
// named by the guide as a single file would be. The record names the pack, which opens in the
// reader; no file has an execute bit at any moment of the download.
TEST_F(GuideFetchesTest, MultiFileTorrentGoesBesideItsPackAsItsGuideNamesItNeverExecutable) {
  const fs::path made = folder_ / "made";
  const std::map<std::string, std::string> files = {
      {"issue/x.KXW", kxw::service::RandomBytes(64 * 1024, 11)},
      {"issue/pages/1.pdf", kxw::service::RandomBytes(32 * 1024, 12)},
      {"issue/pages/1.pdf.lid", "down end id file\r\n"},
      {"issue/sub/evil.desktop",
       "[Desktop Entry]\nType=Application\nExec=sh\n" + kxw::service::RandomBytes(200 * 1024, 13)}};
  for (const auto& [path, bytes] : files) {
    fs::create_directories((made / path).parent_path());
    kxw::test::WriteFile(made / path, bytes);
  }
  chmod((made / "issue/sub/evil.desktop").c_str(), 0755);
  lt::file_storage storage;
  lt::add_files(storage, (made / "issue").string());
  lt::create_torrent maker(storage, 16 * 1024, lt::create_torrent::v1_only);
  maker.add_tracker(server_.Url("/announce"));
  lt::set_piece_hashes(maker, made.string());
  std::string torrent;
  lt::bencode(std::back_inserter(torrent), maker.generate());
  kxw::test::WriteFile(data_ / "bt" / "M1.KXT", torrent);
  const lt::torrent_info info(torrent, lt::from_span);
  const lt::file_storage& flagged = info.files();
  bool flaggedExecutable = false;
  for (lt::file_index_t i : flagged.file_range())
    flaggedExecutable =
        flaggedExecutable || (flagged.file_flags(i) & lt::file_storage::flag_executable);
  ASSERT_TRUE(flaggedExecutable);
  // A slow seed, named by the torrent's tracker.
  kxw::service::LoopbackSeed seed(100000);
  seed.Seed(data_ / "bt" / "M1.KXT", made);
  server_.AddHandler("/announce", [port = seed.port()](const kxw::service::HttpRequest&) {
    return kxw::service::TextReply(kxw::service::AnnounceReply(port));
  });

  fetches_->StartTorrentGuide(Fields(standin_.Url("/bt/M1.KXT"), "M1"));
  const fs::path folder = fs::path(DownloadDir()) / "晨报M1";
  const std::string pack = (folder / "晨报M1.KXW").string();
  std::vector<std::string> executable;
  ASSERT_TRUE(RunUntil(
      [&] {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(DownloadDir(), error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
          if (it->is_regular_file(error) && (fs::status(it->path(), error).permissions() &
                                             (fs::perms::owner_exec | fs::perms::group_exec |
                                              fs::perms::others_exec)) != fs::perms::none)
            executable.push_back(it->path().string());
        const auto record = records_->FindByBookId("M1");
        return record && record->DownStart == kDownFinished &&
               ReadFile(folder / "evil.desktop") == files.at("issue/sub/evil.desktop");
      },
      std::chrono::seconds(120)));
  EXPECT_EQ(executable, std::vector<std::string>{});
  EXPECT_EQ(records_->FindByBookId("M1")->Locat_DownFileName, pack);
  EXPECT_EQ(ReadFile(pack), files.at("issue/x.KXW"));
  EXPECT_EQ(ReadFile(folder / "1.pdf"), files.at("issue/pages/1.pdf"));
  EXPECT_EQ(ReadFile(folder / "1.pdf.lid"), files.at("issue/pages/1.pdf.lid"));
  std::set<std::string> saved;
  for (const auto& entry : fs::recursive_directory_iterator(DownloadDir()))
    saved.insert(entry.path().lexically_relative(DownloadDir()).generic_string());
  EXPECT_EQ(saved, (std::set<std::string>{"晨报M1", "晨报M1/晨报M1.KXW", "晨报M1/1.pdf",
                                          "晨报M1/1.pdf.lid", "晨报M1/evil.desktop"}));

  fetches_->StartTorrentGuide(Fields(standin_.Url("/bt/M1.KXT"), "M1"));
  EXPECT_TRUE(RunUntil([&] { return ReaderLog() == pack + "\n"; }));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(GuideFetchesTest, TorrentMissingEverywhereIsTriedAtEachServerOnceThenGivenUp) {
  bases_ = {standin_.Url(""), server_.Url("")};
  fetches_->StartTorrentGuide(Fields(server_.Url("/bt/none.KXT"), "T2"));
  // A second request while the first runs is refused by the guard and starts nothing.
  fetches_->StartDigitalEditionGuide(Fields(server_.Url("/e.KXH"), "E9"));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "上次提交的任务[晨报 2026-12-13]还在处理中...,请稍候再提交新任务!");

  ASSERT_TRUE(RunUntil([&] { return FetchEnded(); }));
  // The guide's URL, then each server once with the same path.
  EXPECT_EQ(CountRequests(server_, "/bt/none.KXT"), 2);
  EXPECT_EQ(CountRequests(standin_, "/bt/none.KXT"), 1);
  EXPECT_EQ(server_.Requests().size() + standin_.Requests().size(), 3u);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[1], kTorrentFetchFailed);
  EXPECT_FALSE(records_->FindByBookId("T2"));
  EXPECT_FALSE(records_->FindByBookId("E9"));
  EXPECT_TRUE(core_->Rows().empty());
  EXPECT_FALSE(fs::exists(core_->Folders.guideFolder + "/晨报T2.KXT"));
}

TEST_F(GuideFetchesTest, TorrentOfAnHttpsGuideIsTriedAtTheServersWithItsPath) {
  bases_ = {standin_.Url("")};
  fetches_->StartTorrentGuide(Fields("https://127.0.0.1:1/bt/none.KXT", "T3"));
  ASSERT_TRUE(RunUntil([&] { return FetchEnded(); }));
  EXPECT_EQ(CountRequests(standin_, "/bt/none.KXT"), 1);
  EXPECT_EQ(messages_, std::vector<std::string>{kTorrentFetchFailed});
}

// A "torrent" that never ends is cut once it is larger than any torrent the engine reads: the
// guide folder never holds more, and the request ends so that the next guide is taken.
TEST_F(GuideFetchesTest, TorrentLargerThanTheEngineReadsIsCutAndGivenUp) {
  standin_.SetBehaviour("/bt/endless.KXT", kxw::service::Behaviour::kHuge);
  fetches_->StartTorrentGuide(Fields(standin_.Url("/bt/endless.KXT"), "T6"));
  const std::string torrent = core_->Folders.guideFolder + "/晨报T6.KXT";
  std::uintmax_t largest = 0;
  RunUntil([&] {
    std::error_code error;
    if (const auto size = fs::file_size(torrent, error); !error) largest = std::max(largest, size);
    return FetchEnded() || largest > bt::kMaxTorrentFileBytes;
  });
  EXPECT_LE(largest, bt::kMaxTorrentFileBytes);
  ASSERT_TRUE(FetchEnded());
  EXPECT_EQ(messages_, std::vector<std::string>{kTorrentFetchFailed});
  EXPECT_FALSE(fs::exists(torrent));
  EXPECT_FALSE(records_->FindByBookId("T6"));
}

TEST_F(GuideFetchesTest, DigitalEditionIsRecordedFinishedAndOpenedThroughItsFileType) {
  const fs::path opener = EditionOpener();
  ASSERT_FALSE(opener.empty());

  fetches_->StartDigitalEditionGuide(Fields(standin_.Url("/ed/e1.KXH"), "E1"));
  const std::string edition = DownloadDir() + "/晨报2026-12-13E1.KXH";
  const std::string log = opener.string() + ".log";
  ASSERT_TRUE(RunUntil([&] { return fs::exists(log) && ReadFile(log) == edition + "\n"; }));
  EXPECT_TRUE(FetchEnded());
  EXPECT_EQ(ReadFile(edition), "<html>电子版</html>");
  auto record = records_->FindByBookId("E1");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->DownStart, kDownFinished);
  EXPECT_EQ(record->Locat_DownFileName, edition);
  EXPECT_EQ(record->Url_FileName, standin_.Url("/ed/e1.KXH"));
  EXPECT_FALSE(record->EndDownTime.empty());

  // Asked for again while the file is there: opened at once, nothing fetched.
  fetches_->StartDigitalEditionGuide(Fields(standin_.Url("/ed/e1.KXH"), "E1"));
  EXPECT_TRUE(FetchEnded());
  ASSERT_TRUE(RunUntil([&] { return ReadFile(log) == edition + "\n" + edition + "\n"; }));
  EXPECT_EQ(CountRequests(standin_, "/ed/e1.KXH"), 1);

  // Asked for after the file was deleted: fetched again.
  fs::remove(edition);
  fetches_->StartDigitalEditionGuide(Fields(standin_.Url("/ed/e1.KXH"), "E1"));
  EXPECT_EQ(records_->FindByBookId("E1")->DownStart, kDownUnfinished);
  ASSERT_TRUE(RunUntil([&] { return FetchEnded(); }));
  EXPECT_EQ(records_->FindByBookId("E1")->DownStart, kDownFinished);
  EXPECT_EQ(CountRequests(standin_, "/ed/e1.KXH"), 2);
  EXPECT_TRUE(messages_.empty());
}

// The download control drops the blanks at both ends of a file name: a torrent whose title
// starts with a blank is added as a task from the file it was saved as.
TEST_F(GuideFetchesTest, TorrentTitledWithABlankInFrontIsAddedFromTheFileAsSaved) {
  kxw::test::WriteFile(data_ / "bt" / "b.pdf", kxw::service::RandomBytes(20 * 1024, 3));
  const std::string hash =
      kxw::service::AskStandIn(standin_.Url("/__standin/seed?file=/bt/b.pdf&torrent=/bt/b.KXT"),
                               controlSecret_)
          .body;
  ASSERT_EQ(hash.size(), 41u) << hash;
  auto fields = Fields(standin_.Url("/bt/b.KXT"), "T7");
  fields[2] = " 晨报";
  fetches_->StartTorrentGuide(fields);
  ASSERT_TRUE(RunUntil([&] { return FetchEnded(); }));
  EXPECT_TRUE(messages_.empty());
  ASSERT_EQ(core_->Rows().size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(core_->Rows()[0][kColGuide]));
  EXPECT_EQ(records_->FindByBookId("T7")->Url_FileName + "\n", hash);
}

TEST_F(GuideFetchesTest, DigitalEditionThatCannotBeFetchedLosesItsRecord) {
  kxw::test::TraceRecorder trace("harrowen.downloads");
  fetches_->StartDigitalEditionGuide(Fields(standin_.Url("/ed/none.KXH"), "E2"));
  ASSERT_TRUE(records_->FindByBookId("E2"));
  ASSERT_TRUE(RunUntil([&] { return FetchEnded(); }));
  EXPECT_EQ(messages_, std::vector<std::string>{kEditionFetchFailed});
  EXPECT_FALSE(records_->FindByBookId("E2"));
  EXPECT_FALSE(fs::exists(DownloadDir() + "/晨报2026-12-13E2.KXH"));
  EXPECT_TRUE(
      trace.Has({"not fetched from", QString::fromStdString(standin_.Url("/ed/none.KXH"))}));
}

// A data.mdb whose DownName refuses writes (a full disk, a locked database): a request whose
// record cannot be written is told and fetches nothing; an edition whose arrival cannot be
// recorded opens, and the user is told that the library will not list it.
TEST_F(GuideFetchesTest, RecordsThatCannotBeWrittenAreTold) {
  const fs::path opener = EditionOpener();
  ASSERT_FALSE(opener.empty());
  ASSERT_TRUE(
      DownloadsTest::data_.Execute("CREATE TRIGGER refuse BEFORE INSERT ON DownName"
                                   " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
  kxw::test::TraceRecorder trace("harrowen.downloads");
  fetches_->StartTorrentGuide(Fields(standin_.Url("/bt/t8.KXT"), "T8"));
  fetches_->StartDigitalEditionGuide(Fields(standin_.Url("/ed/e1.KXH"), "E8"));
  EXPECT_EQ(messages_, (std::vector<std::string>{kRecordNotWritten, kRecordNotWritten}));
  EXPECT_TRUE(FetchEnded());
  EXPECT_TRUE(trace.Has({"was not written", "database or disk is full"}));
  EXPECT_EQ(CountRequests(standin_, "/bt/t8.KXT") + CountRequests(standin_, "/ed/e1.KXH"), 0);

  ASSERT_TRUE(DownloadsTest::data_.Execute("DROP TRIGGER refuse"));
  ASSERT_TRUE(
      DownloadsTest::data_.Execute("CREATE TRIGGER refuse BEFORE UPDATE ON DownName"
                                   " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
  messages_.clear();
  fetches_->StartDigitalEditionGuide(Fields(standin_.Url("/ed/e1.KXH"), "E9"));
  const std::string edition = DownloadDir() + "/晨报2026-12-13E9.KXH";
  ASSERT_TRUE(RunUntil([&] { return ReadFile(opener.string() + ".log") == edition + "\n"; }));
  EXPECT_EQ(messages_, std::vector<std::string>{kFetchedNotRecorded});
  EXPECT_EQ(records_->FindByBookId("E9")->DownStart, kDownUnfinished);
}

// A fetched torrent whose record cannot take its info hash: the user is told at once, and its
// task, when it has finished, is told as not recorded and never reported 下载完成.
TEST_F(GuideFetchesTest, TorrentWhoseRecordCannotBeWrittenIsNeverReportedFinished) {
  core_->ReportCounter = 1000;
  kxw::test::WriteFile(data_ / "bt" / "issue.pdf", kxw::service::RandomBytes(20 * 1024, 5));
  const std::string hash = Seed("file=/bt/issue.pdf&torrent=/bt/t9.KXT&comment=晨报_2026-12-13");
  ASSERT_EQ(hash.size(), 41u) << hash;
  ASSERT_TRUE(
      DownloadsTest::data_.Execute("CREATE TRIGGER refuse BEFORE UPDATE ON DownName"
                                   " BEGIN SELECT RAISE(ABORT, 'database is locked'); END"));
  fetches_->StartTorrentGuide(Fields(standin_.Url("/bt/t9.KXT"), "T9"));
  ASSERT_TRUE(RunUntil([&] { return FetchEnded(); }));
  EXPECT_EQ(messages_, std::vector<std::string>{kFetchedNotRecorded});
  ASSERT_TRUE(RunUntil([&] { return messages_.size() == 2; }, std::chrono::seconds(120)));
  EXPECT_EQ(messages_[1], std::string(kRecordsNotFinishedHead) + "\n晨报");
  EXPECT_EQ(core_->FinishedList().size(), 1u);
  EXPECT_TRUE(notices_.Done().empty());
}

TEST_F(GuideFetchesTest, GuideFieldsThatWouldLeaveTheFoldersStartNothing) {
  for (const char* title : {"../up", "a/b", "a\\b"}) {
    auto fields = Fields(standin_.Url("/bt/x.KXT"), "T3");
    fields[2] = title;
    fetches_->StartTorrentGuide(fields);
    fetches_->StartDigitalEditionGuide(fields);
    EXPECT_TRUE(FetchEnded()) << title;
  }
  EXPECT_FALSE(records_->FindByBookId("T3"));
  EXPECT_TRUE(standin_.Requests().empty());
}

// Without the download control no fetch can start, and no end event will come: the guard
// must not refuse every later request.
TEST(GuideFetchesWithoutControlTest, AFetchThatCannotStartLeavesNoGuard) {
  kxw::test::TempFolder folder;
  ASSERT_EQ(install::CreateDataDb((folder / "data.mdb").string()), "");
  db::Connection data;
  ASSERT_TRUE(data.Open((folder / "data.mdb").string()));
  DownloadRecords records(data);
  NoticeList notices;
  std::vector<std::string> messages;
  kxw::test::TestMessages shown;
  shown.answer = [&](const win::Message& m) {
    messages.push_back(m.text);
    return win::MessageAnswer::kOk;
  };
  ClientSetup setup;
  setup.InstallDir = folder.path().string();
  DownloadCore core(setup, records, notices, shown);
  if (core.Control()) GTEST_SKIP() << "the control is registered in this process";
  core.ReadFolders(setup.InstallDir + "/TB.INI");
  FetchHost host;  // as the main window wires it, with no download folder nor bases yet
  host.armAfterRead = [] {};
  host.downloadDir = [] { return std::string(); };
  host.btBases = [] { return std::vector<std::string>(); };
  host.readerCommand = [] { return std::string(); };
  GuideFetches fetches(host, records, core);
  fetches.StartTorrentGuide({"http://127.0.0.1:1/t.KXT", "2026-12-13", "晨报", "T4"});
  EXPECT_TRUE(fetches.RequestGuard.empty());
  fetches.StartDigitalEditionGuide({"http://127.0.0.1:1/e.KXH", "2026-12-13", "晨报", "E4"});
  EXPECT_TRUE(fetches.RequestGuard.empty());
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace harrowen::test
