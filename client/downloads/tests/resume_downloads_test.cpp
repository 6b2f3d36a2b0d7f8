// Resuming downloads at start-up on a real download core: guide copies handed to the guide
// branch again (an unfinished one becomes a task without notice or reader start, a finished
// one opens at once, a downloaded program only after the user's yes, other types stay), and
// torrents kept or deleted by the day window.
#include <sys/stat.h>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>

#include <ctime>
#include <filesystem>

#include "client/downloads/guide_file.h"
#include "client/downloads/guide_opener.h"
#include "client/downloads/resume_downloads.h"
#include "client/downloads/tests/downloads_fixture.h"
#include "common/codepage.h"
#include "platform/win/message.h"
#include "service/loopback_swarm.h"
#include "tests/fixtures/wait_until.h"
#include "tests/support/trace_recorder.h"

namespace harrowen::test {
namespace {

namespace fs = std::filesystem;

// Noon of a day in local time.
std::time_t LocalNoon(int year, int month, int day) {
  std::tm noon{};
  noon.tm_year = year - 1900;
  noon.tm_mon = month - 1;
  noon.tm_mday = day;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  return std::mktime(&noon);
}

TEST(KeepTorrentTest, CutOffDateCountsCalendarDays) {
  const struct {
    std::time_t now;
    int maxDays;
    const char* cutOff;
  } cases[] = {
      {LocalNoon(2026, 3, 2), 3, "2026-02-27"},
      {LocalNoon(2024, 3, 1), 1, "2024-02-29"},  // a leap day
      {LocalNoon(2026, 1, 1), 1, "2025-12-31"},
      {LocalNoon(2026, 12, 13), 0, "2026-12-13"},
      {LocalNoon(2026, 12, 13), 30, "2026-11-13"},
  };
  for (const auto& c : cases) EXPECT_EQ(CutOffDate(c.now, c.maxDays), c.cutOff) << c.cutOff;
}

TEST(KeepTorrentTest, DayWindowWithThreeDays) {
  kxw::test::TempFolder folder;
  const std::string present = (folder / "issue.KXW").string();
  kxw::test::WriteFile(present, "pack");
  auto record = [](std::string state, std::string file, std::string name) {
    DownloadRecord r;
    r.DownStart = std::move(state);
    r.Locat_DownFileName = std::move(file);
    r.BookName = std::move(name);
    return std::optional<DownloadRecord>(r);
  };
  struct Case {
    const char* what;
    std::optional<DownloadRecord> record;
    bool kept;
  } cases[] = {
      {"finished 2 days ago", record(kDownFinished, present, "晨报2026-02-28"), true},
      {"finished today", record(kDownFinished, present, "晨报2026-03-02"), true},
      {"finished exactly 3 days ago", record(kDownFinished, present, "晨报2026-02-27"), false},
      {"finished 5 days ago", record(kDownFinished, present, "晨报2026-02-25"), false},
      {"finished last year", record(kDownFinished, present, "晨报2025-03-01"), false},
      {"finished, file gone", record(kDownFinished, present + ".gone", "晨报2026-03-01"), false},
      {"unfinished 5 days ago", record(kDownUnfinished, present + ".gone", "晨报2026-02-25"), true},
      {"unfinished, no date", record(kDownUnfinished, "", ""), true},
      {"no record", std::nullopt, false},
  };
  // The window as the resumption takes it: three days back from noon of 2026-03-02.
  const std::string cutOff = CutOffDate(LocalNoon(2026, 3, 2), 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeepTorrentRecord(c.record, cutOff), c.kept);
  }
}

class ResumeDownloadsTest : public DownloadsTest {
 protected:
  void SetUp() override {
    DownloadsTest::SetUp();
    kxw::test::WriteFile(folder_ / "reader", "#!/bin/sh\necho \"$1\" >> \"$0.log\"\n");
    chmod((folder_ / "reader").c_str(), 0700);
    GuideHost host;  // the login has ended; the window and new guides are not watched
    host.loginPanelShown = [] { return false; };
    host.bringForward = [] {};
    host.armAfterRead = [] {};
    host.downloadDir = [this] { return DownloadDir(); };
    host.readerCommand = [this] { return Install() + "/reader "; };
    host.startTorrentGuide = host.startDigitalEditionGuide = [](const std::vector<std::string>&) {};
    opener_ = std::make_unique<GuideOpener>(host, *records_, *core_);
    resumption_ = [this] { return ResumeDownloads(*core_, *records_, *opener_); };
    shown_.answer = [this](const win::Message& m) {
      messages_.push_back(m.text);
      return win::MessageAnswer::kNo;
    };
    fs::create_directories(folder_ / "served");
    kxw::test::WriteFile(folder_ / "served" / "issue.KXW", std::string(100000, 'p'));
    server_.SetThrottle(10000);
  }
  void TearDown() override { DownloadsTest::TearDown(); }
  void GuideCopy(const std::string& name, const std::string& type, const std::string& id) {
    kxw::test::WriteFile(
        GuideFolder() + "/" + name,
        kxw::ToGbk(type + "##**" + server_.Url("/issue.KXW") + "##**##**报2026-12-13##**" + id +
                   "##**北京##**报纸##**http://i/\r\n"));
  }
  // A finished issue of `id` whose file is on disk.
  void Finished(const std::string& id, const std::string& content) {
    const std::string local = DownloadDir() + "/报2026-12-13" + id + ".KXW";
    ASSERT_TRUE(records_->WriteFileDownload({"u", local, "报2026-12-13", id, "", "", ""}));
    EXPECT_TRUE(records_->MarkBookDone(id));
    kxw::test::WriteFile(local, content);
    chmod(local.c_str(), 0700);
  }
  std::string GuideFolder() { return Install() + "/TBZZSD"; }

  std::unique_ptr<GuideOpener> opener_;
  std::vector<std::string> messages_;
};

TEST_F(ResumeDownloadsTest, GuideCopiesGoToTheGuideBranchAgain) {
  GuideCopy("U1_a.KXG", kTypeFileDownload, "U1");
  GuideCopy("D1_b.kxg", kTypeFileDownload, "D1");
  GuideCopy("P1_c.KXG", kTypeRunFile, "P1");
  GuideCopy("T1_d.KXG", kTypeTorrent, "T1");
  kxw::test::WriteFile(GuideFolder() + "/bad.KXG", "not a guide");
  Finished("D1", "pack");
  Finished("P1", "#!/bin/sh\ntouch \"$0.ran\"\n");
  kxw::test::TraceRecorder trace("harrowen.downloads");
  StartCentre(-1);  // keeps the counter the resumption left
  EXPECT_TRUE(trace.Has({QString::fromStdString(GuideFolder() + "/bad.KXG"), "is damaged"}));

  // The unfinished issue runs again, without notice or reader start.
  ASSERT_EQ(core_->Rows().size(), 1u);
  EXPECT_EQ(core_->Rows()[0][kColKey], "U1");
  EXPECT_EQ(core_->Rows()[0][kColGuide], GuideFolder() + "/U1_a.KXG");
  EXPECT_EQ(core_->ReportCounter, 0);
  EXPECT_TRUE(notices_.notices.empty());
  EXPECT_TRUE(readerStarts_.empty());
  EXPECT_TRUE(core_->IsKnownKey("U1"));
  // The finished issue opens in the reader; the program asks first and is not run on no.
  EXPECT_TRUE(kxw::test::WaitUntil([&] { return fs::exists(folder_ / "reader.log"); }));
  EXPECT_EQ(kxw::test::ReadFile(folder_ / "reader.log"), DownloadDir() + "/报2026-12-13D1.KXW\n");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("报2026-12-13P1.KXW"), std::string::npos) << messages_[0];
  EXPECT_FALSE(fs::exists(DownloadDir() + "/报2026-12-13P1.KXW.ran"));
  // Finished copies are gone; other types and bad copies stay.
  EXPECT_FALSE(fs::exists(GuideFolder() + "/D1_b.kxg"));
  EXPECT_FALSE(fs::exists(GuideFolder() + "/P1_c.KXG"));
  EXPECT_TRUE(fs::exists(GuideFolder() + "/T1_d.KXG"));
  EXPECT_TRUE(fs::exists(GuideFolder() + "/bad.KXG"));
}

TEST_F(ResumeDownloadsTest, EmptyGuideFolderTurnsNoticesOnAtOnce) {
  StartCentre(-1);
  EXPECT_EQ(core_->ReportCounter, 1000);
}

TEST_F(ResumeDownloadsTest, TorrentsAreKeptOrDeletedByTheirRecords) {
  const fs::path made = folder_ / "made";
  fs::create_directories(made);
  auto torrent = [&](const std::string& name) {
    const fs::path file = kxw::service::MakeTorrent(
        made, {name, kxw::service::RandomBytes(40000), 16 * 1024, "", ""});
    const fs::path kxt = fs::path(GuideFolder()) / (name + ".KXT");
    fs::copy_file(file, kxt);
    return std::make_pair(kxt.string(), kxw::service::InfoHash(file));
  };
  auto record = [&](const std::string& hash, const std::string& state, const std::string& file,
                    const std::string& name) {
    EXPECT_TRUE(data_.Execute(
        "INSERT INTO DownName (Url_FileName, Locat_DownFileName, DownStart, BookName, BookID) "
        "VALUES (?, ?, ?, ?, ?)",
        {hash, file, state, name, hash}));
  };
  const std::string today = CutOffDate(std::time(nullptr), 0);
  const std::string old = CutOffDate(std::time(nullptr), 5);
  const auto unfinished = torrent("unfinished");
  const auto fresh = torrent("fresh");
  const auto stale = torrent("stale");
  const auto orphan = torrent("orphan");
  fs::create_directories(folder_ / "torrents");
  kxw::test::WriteFile(folder_ / "torrents" / "fresh", "done");
  record(unfinished.second, kDownUnfinished, (folder_ / "torrents" / "unfinished").string(),
         "报" + old);
  record(fresh.second, kDownFinished, (folder_ / "torrents" / "fresh").string(), "报" + today);
  record(stale.second, kDownFinished, DownloadDir() + "/stale", "报" + old);
  kxw::test::WriteFile(GuideFolder() + "/broken.KXT", "not a torrent");
  StartCentre(-1);

  EXPECT_EQ(core_->ReportCounter, 0);
  ASSERT_EQ(core_->Rows().size(), 2u);
  EXPECT_TRUE(core_->IsKnownKey(unfinished.second));
  EXPECT_TRUE(core_->IsKnownKey(fresh.second));
  // Saved where the record says, the title taken from the torrent.
  EXPECT_EQ(core_->SaveFolderOf(core_->Rows()[1][kColTaskId]), (folder_ / "torrents").string());
  EXPECT_TRUE(fs::exists(unfinished.first));
  EXPECT_TRUE(fs::exists(fresh.first));
  EXPECT_FALSE(fs::exists(stale.first));
  EXPECT_FALSE(fs::exists(orphan.first));
  EXPECT_FALSE(fs::exists(GuideFolder() + "/broken.KXT"));
}

// A torrent of the guide folder goes on under the pack's name that its record holds. One whose
// record holds another name (the torrent's own, as earlier fetches kept it) goes on under the
// name its guide gives it, which the record then takes: never as the torrent names its file.
TEST_F(ResumeDownloadsTest, TorrentsGoOnUnderTheNameTheirGuideGaveNeverTheTorrents) {
  const struct {
    const char* id;
    const char* inTorrent;  // the file's name in the torrent
    const char* recorded;   // the file's name in the record
    const char* resumed;
  } cases[] = {
      {"T1", "evil.desktop", "报T1.KXW", "报T1.KXW"},
      {"T2", "evil.sh", "evil.sh", "报T2.KXW"},
      {"T3", "T3.KXW", "T3.KXW", "T3.KXW"},
  };
  std::vector<std::string> hashes;
  for (const auto& c : cases) {
    const fs::path made = folder_ / "made" / c.id;
    fs::create_directories(made);
    const fs::path file = kxw::service::MakeTorrent(
        made, {c.inTorrent, kxw::service::RandomBytes(40000), 16 * 1024, "", ""});
    fs::copy_file(file, GuideFolder() + "/报" + c.id + ".KXT");
    hashes.push_back(kxw::service::InfoHash(file));
    EXPECT_TRUE(data_.Execute(
        "INSERT INTO DownName (Url_FileName, Locat_DownFileName, DownStart, BookName, BookID) "
        "VALUES (?, ?, ?, ?, ?)",
        {hashes.back(), DownloadDir() + "/" + c.recorded, kDownUnfinished, "报2026-12-13", c.id}));
  }
  StartCentre(-1);

  ASSERT_EQ(core_->Rows().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.id);
    const auto row = std::find_if(
        core_->Rows().begin(), core_->Rows().end(),
        [&](const TaskRow& r) { return r[kColGuide] == GuideFolder() + "/报" + c.id + ".KXT"; });
    ASSERT_NE(row, core_->Rows().end());
    EXPECT_EQ((*row)[kColFileName], c.resumed);
    EXPECT_EQ(records_->FindByInfoHash(hashes[i])->Locat_DownFileName,
              DownloadDir() + "/" + c.resumed);
  }
  EXPECT_FALSE(fs::exists(DownloadDir() + "/evil.desktop"));
}

// A multi-file torrent's pack lies in the folder that holds its files: resumed, the torrent
// saves into the folder above it again, finds the files it had and is finished at once.
TEST_F(ResumeDownloadsTest, AMultiFileTorrentGoesOnInTheFolderThatHoldsItsPack) {
  namespace lt = libtorrent;
  const std::string pack = kxw::service::RandomBytes(40000, 21);
  const std::string page = kxw::service::RandomBytes(20000, 22);
  const fs::path made = folder_ / "made";
  fs::create_directories(made / "issue" / "pages");
  kxw::test::WriteFile(made / "issue" / "x.KXW", pack);
  kxw::test::WriteFile(made / "issue" / "pages" / "1.pdf", page);
  lt::file_storage storage;
  lt::add_files(storage, (made / "issue").string());
  lt::create_torrent maker(storage, 16 * 1024, lt::create_torrent::v1_only);
  lt::set_piece_hashes(maker, made.string());
  std::string torrent;
  lt::bencode(std::back_inserter(torrent), maker.generate());
  kxw::test::WriteFile(GuideFolder() + "/报T4.KXT", torrent);
  const std::string hash = kxw::service::InfoHash(GuideFolder() + "/报T4.KXT");
  // What the first run had downloaded whole before it ended.
  const fs::path folder = fs::path(DownloadDir()) / "报T4";
  fs::create_directories(folder);
  kxw::test::WriteFile(folder / "报T4.KXW", pack);
  kxw::test::WriteFile(folder / "1.pdf", page);
  ASSERT_TRUE(data_.Execute(
      "INSERT INTO DownName (Url_FileName, Locat_DownFileName, DownStart, BookName, BookID) "
      "VALUES (?, ?, ?, ?, ?)",
      {hash, (folder / "报T4.KXW").string(), kDownUnfinished, "报2026-12-13", "T4"}));
  StartCentre(-1);

  ASSERT_EQ(core_->Rows().size(), 1u);
  EXPECT_EQ(core_->Rows()[0][kColFileName], "报T4/报T4.KXW");
  EXPECT_TRUE(RunUntil([&] { return records_->FindByInfoHash(hash)->DownStart == kDownFinished; },
                       std::chrono::seconds(60)));
  EXPECT_EQ(records_->FindByInfoHash(hash)->Locat_DownFileName, (folder / "报T4.KXW").string());
  EXPECT_EQ(kxw::test::ReadFile(folder / "报T4.KXW"), pack);
  EXPECT_FALSE(fs::exists(folder / "报T4"));
}

}  // namespace
}  // namespace harrowen::test
