// The watcher's checks against the stand-in of the service on 127.0.0.1: the page copy from
// the page cache or the browser's document, the notice, serpopu.dat, the guides fetched
// (DownloadToFile) and handed to the opener, one check at a time; and the sound player.
#include "client/watcher/issue_watcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "client/links/file_transfer.h"
#include "client/watcher/sound_player.h"
#include "common/codepage.h"
#include "common/text_ops.h"
#include "service/http_server.h"
#include "service/watcher_routes.h"
#include "tests/fixtures/wait_until.h"
#include "tests/support/peak_memory.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::WriteFile;

// The hooks never connect to this address: copyCachedEntries only checks that it is passed
// unchanged and names the page copy after it.
constexpr char kPageAddress[] = "http://127.0.0.1:9/portal/channel0.htm";

struct Notice {
  std::string title, text, url;
};

class IssueWatcherTest : public ::testing::Test {
 protected:
  // Three guide bodies: 1.KXG is the only one the tests expect to see opened, blank.KXG holds only
  // blanks and line breaks, and error.KXG is a GBK HTML page; the edge cases expect the last two
  // to be skipped.
  IssueWatcherTest() {
    service_.AddBody("/g/1.KXG", "KXWDownFileType##**guide one");
    service_.AddBody("/g/blank.KXG", " \r\n ");
    service_.AddBody("/g/error.KXG",
                     kxw::ToGbk("<p>请尝试以下操作</p>"));  // GBK, as the service speaks
    fs::create_directories(install_ / "default");
    fs::create_directories(temp_);
    hooks_.pageAddress = [] { return std::string(kPageAddress); };
    // Plays the page cache: it counts copies, records each target folder for later comparison, and
    // writes the page copy only while cachedPage_ is set; otherwise the folder stays empty and the
    // watcher has to read the browser's document instead.
    hooks_.copyCachedEntries = [this](const std::string& text, const std::string& folder) {
      ++copies_;
      EXPECT_EQ(text, kPageAddress);
      folders_.push_back(folder);
      if (cachedPage_) WriteFile(fs::path(folder) / kxw::UrlFileName(text), *cachedPage_);
    };
    hooks_.updateWatchParam = [this](const std::string& value) { watchParams_.push_back(value); };
    hooks_.playSound = [this] { ++sounds_; };
    hooks_.showNotice = [this](const std::string& title, const std::string& text,
                               const std::string& url) {
      notices_.push_back({title, text, url});
    };
    hooks_.downloadToFile = harrowen::DownloadToFile;
    // Unless a case shows a document, the browser's document is empty.
    hooks_.readDocument = [](std::function<void(const std::string&)> done) { done(""); };
    hooks_.keptPageHtml = [] { return std::string(); };
    // Records each opened guide as name=contents while the file still exists, and keeps its path
    // so the edge-case test can check afterwards that the file was removed.
    hooks_.openGuideFile = [this](const std::string& file) {
      opened_.push_back(fs::path(file).filename().string() + "=" + ReadFile(file));
      guideFiles_.push_back(file);
    };
  }

  // Zero waits let a check pass its notice and guide pauses at once; a test that needs a held
  // check sets noticeWaitMs itself.
  std::unique_ptr<harrowen::IssueWatcher> MakeWatcher() {
    auto watcher =
        std::make_unique<harrowen::IssueWatcher>(install_.string(), temp_.string(), hooks_);
    watcher->noticeWaitMs = 0;
    watcher->guideWaitMs = 0;
    return watcher;
  }
  // Runs one check to its end.
  void Check(harrowen::IssueWatcher& watcher) {
    // RunUntil turns the event loop until the count passes the value from before the tick, so
    // checks that end asynchronously are waited for; the assertion fails if the count never moves.
    const int before = watcher.CheckCount();
    watcher.Timer12Timer();
    ASSERT_TRUE(kxw::test::RunUntil([&] { return watcher.CheckCount() > before; }));
  }
  std::string Guide(const std::string& name) { return service_.Url("/g/" + name); }
  // serpopu.dat is GBK on disk, so it is read back as UTF-8 to compare with the UTF-8 cases.
  std::string Announced() { return kxw::FromGbk(ReadFile(install_ / "default" / "serpopu.dat")); }

  kxw::test::HttpServer service_;
  kxw::test::TempFolder folder_;
  fs::path install_ = folder_.path() / "install";
  fs::path temp_ = folder_.path() / "temp";
  harrowen::WatcherHooks hooks_;
  std::optional<std::string> cachedPage_;
  int copies_ = 0, sounds_ = 0;
  std::vector<std::string> folders_, watchParams_, opened_, guideFiles_;
  std::vector<Notice> notices_;
};

TEST_F(IssueWatcherTest, EdgeCasesOfACheck) {
  // 19998 x's plus CRLF make 20000 characters, above kAnnouncedMaxChars (15360), so adding K1 cuts
  // the file: it keeps the characters from 6144 on, which drops the first 6143, hence substr(6143)
  // below.
  const std::string long20000 = std::string(19998, 'x') + "\r\n";
  struct Case {
    const char* name;
    std::string page;       // the cached page's bytes
    std::string announced;  // serpopu.dat before (UTF-8; GBK on disk)
    std::string notice;     // the one notice's text; empty: no notice
    std::string announcedAfter;
    std::vector<std::string> opened;  // guide file name = its bytes
    std::vector<std::string> watchParams;
  };
  // The first case has no "#____#", so the page has no list. In the last case, a missing guide, a
  // blank one, an error page, a refused port and a key with "../" all get their titles announced,
  // but only the last guide is opened, under the name GuideFileName makes from "../K5".
  const Case cases[] = {
      {"a page without the list announces nothing", "<p>K1#_#T1#_#c#_#g;</p>", "", "", "", {}, {}},
      {"an announced key is neither announced nor fetched",
       "<p>#____#K1#_#晨报#_#c#_#" + Guide("1.KXG") + "#____##____#</p>",
       "A#_#;K1#_#;\r\n",
       "",
       "A#_#;K1#_#;\r\n",
       {},
       {}},
      {"two new issues, one without a guide",
       "<p>#____#K1#_#晨报#_#c#_#" + Guide("1.KXG") + ";K2#_#周刊#_#c#_#;#____#R9#____#</p>",
       "A#_#;\r\n",
       "晨报\n\r周刊\n\r",
       "A#_#;\r\nK1#_#;K2#_#;\r\n",
       {"K1.KXG=KXWDownFileType##**guide one"},
       {"R9"}},
      {"a long file loses its first 6143 characters",
       "#____#K1#_#T#_#c#_##____#",
       long20000,
       "T\n\r",
       long20000.substr(6143) + "K1#_#;\r\n",
       {},
       {}},
      {"a UTF-8 page", "#____#K1#_#晨报#_#c#_##____#", "", "晨报\n\r", "K1#_#;\r\n", {}, {}},
      {"a GBK page",
       kxw::ToGbk("#____#K1#_#晨报#_#c#_##____#"),
       "",
       "晨报\n\r",
       "K1#_#;\r\n",
       {},
       {}},
      {"guides that cannot be fetched are skipped, their keys stay announced",
       "#____#K1#_#T1#_#c#_#" + Guide("missing.KXG") + ";K2#_#T2#_#c#_#" + Guide("blank.KXG") +
           ";K3#_#T3#_#c#_#" + Guide("error.KXG") + ";K4#_#T4#_#c#_#http://127.0.0.1:1/x;" +
           "../K5#_#T5#_#c#_#" + Guide("1.KXG") + "#____#",
       "",
       "T1\n\rT2\n\rT3\n\rT4\n\rT5\n\r",
       "K1#_#;K2#_#;K3#_#;K4#_#;../K5#_#;\r\n",
       {".._K5.KXG=KXWDownFileType##**guide one"},
       {}},
  };
  // Each case starts with cleared records, its own serpopu.dat and a new watcher; only temp_ is
  // shared, and it must be empty again after each check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices_.clear();
    opened_.clear();
    guideFiles_.clear();
    watchParams_.clear();
    sounds_ = 0;
    fs::remove(install_ / "default" / "serpopu.dat");
    if (!c.announced.empty())
      WriteFile(install_ / "default" / "serpopu.dat", kxw::ToGbk(c.announced));
    cachedPage_ = c.page;
    auto watcher = MakeWatcher();
    Check(*watcher);
    if (c.notice.empty()) {
      EXPECT_TRUE(notices_.empty());
      EXPECT_EQ(sounds_, 0);
    } else {
      // A check with new issues gives exactly one notice that lists every new title, with an empty
      // address, and plays one sound.
      ASSERT_EQ(notices_.size(), 1u);
      EXPECT_EQ(notices_[0].title, harrowen::kNewIssuesTitle);
      EXPECT_EQ(notices_[0].text, c.notice);
      EXPECT_EQ(notices_[0].url, "");
      EXPECT_EQ(sounds_, 1);
    }
    EXPECT_EQ(Announced(), c.announcedAfter);
    EXPECT_EQ(opened_, c.opened);
    EXPECT_EQ(watchParams_, c.watchParams);
    // The guides and the page copy went with the check.
    for (const std::string& file : guideFiles_) EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::is_empty(temp_));
  }
}

// Two failures and their traces: a guide answered with HTTP 500, traced with the key, the address
// and the status; and the temp folder removed between checks, traced with the subfolder name and
// the folder.
TEST_F(IssueWatcherTest, FailuresAreTracedWithTheirCause) {
  kxw::test::TraceRecorder trace("harrowen.watcher");
  service_.SetBehaviour("/g/1.KXG", kxw::service::Behaviour::kErrorPage);
  cachedPage_ = "#____#K1#_#T1#_#c#_#" + Guide("1.KXG") + "#____#";
  auto watcher = MakeWatcher();
  Check(*watcher);
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(
      trace.Has({"the guide of K1", QString::fromStdString(Guide("1.KXG")), "HTTP status 500"}));

  // The same watcher is used again, so its second check looks for its KXWTmp1 folder under temp_
  // and finds it missing.
  fs::remove_all(temp_);  // the private temporary folder is gone
  Check(*watcher);
  EXPECT_TRUE(trace.Has({"no folder KXWTmp1 in", QString::fromStdString(temp_.string())}));
}

// With no cached copy, the document is used when it carries the META HTTP-EQUIV tag and the kept
// page is used when it does not; both texts hold a valid list, so only the tag decides which title
// is announced.
TEST_F(IssueWatcherTest, PageNotInTheCacheIsTheBrowsersDocumentOrTheKeptPage) {
  struct Case {
    std::string document, kept, notice;
  };
  const Case cases[] = {
      {"<html><head><META HTTP-EQUIV=\"x\"></head>#____#D#_#文档#_##____#</html>",
       "#____#K#_#保留#_##____#", "文档\n\r"},
      {"<html><head></head><body>#____#D#_#文档#_##____#</body></html>", "#____#K#_#保留#_##____#",
       "保留\n\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    notices_.clear();
    fs::remove(install_ / "default" / "serpopu.dat");
    cachedPage_.reset();
    // The document comes back through a queued call, after readDocument has returned, so the check
    // must wait for the answer and not expect it at once; c lives in the cases array for the whole
    // loop.
    hooks_.readDocument = [&c](std::function<void(const std::string&)> done) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [done, &c] { done(c.document); }, Qt::QueuedConnection);
    };
    hooks_.keptPageHtml = [&c] { return c.kept; };
    auto watcher = MakeWatcher();
    Check(*watcher);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].text, c.notice);
  }
}

// While the first check is held in its notice wait, later ticks start no page copy (copies_ stays
// 1); once the wait ends, the two ticks lead to one more check, which finds K1 and K2 announced
// and adds nothing.
TEST_F(IssueWatcherTest, ChecksRunOneAtATimeAndAReloadAnnouncesNothing) {
  cachedPage_ = "#____#K1#_#晨报#_#c#_#" + Guide("1.KXG") + ";K2#_#周刊#_#c#_##____#";
  auto watcher = MakeWatcher();
  watcher->noticeWaitMs = 600000;  // the first check waits after its notice
  watcher->Timer12Timer();
  ASSERT_EQ(notices_.size(), 1u);
  // The check stays busy through its wait after the notice.
  EXPECT_TRUE(watcher->Busy());
  // Other pages of channel 0 complete meanwhile: their check waits for the first one.
  watcher->Timer12Timer();
  watcher->Timer12Timer();
  EXPECT_EQ(copies_, 1);
  // Setting the interval to 0 makes the pending wait end at the next turn of the loop.
  watcher->Wait.setInterval(0);  // the first check's wait ends now
  ASSERT_TRUE(kxw::test::RunUntil([&] { return watcher->CheckCount() == 2; }));
  EXPECT_EQ(copies_, 2);
  EXPECT_EQ(notices_.size(), 1u);
  EXPECT_EQ(opened_, std::vector<std::string>{"K1.KXG=KXWDownFileType##**guide one"});
  EXPECT_EQ(Announced(), "K1#_#;K2#_#;\r\n");
  EXPECT_NE(folders_[0], folders_[1]);  // each check has its own page copy folder
  EXPECT_FALSE(watcher->Busy());
}

// serpopu.dat is GBK: a key with a character that GBK cannot hold is still announced once, and
// its guide fetched once, however often the page is checked.
TEST_F(IssueWatcherTest, KeyThatGbkCannotHoldIsAnnouncedOnce) {
  // The emoji has no GBK form, so the key is stored as "K?"; the second watcher has to compare the
  // page's key in that stored form to see it as announced. The guide name keeps the emoji because
  // it is made from the page's key.
  cachedPage_ = "#____#K😀#_#晨报#_#c#_#" + Guide("1.KXG") + "#____#";
  for (int check = 0; check < 2; ++check) {
    auto watcher = MakeWatcher();
    Check(*watcher);
  }
  EXPECT_EQ(notices_.size(), 1u);
  EXPECT_EQ(sounds_, 1);
  EXPECT_EQ(opened_, std::vector<std::string>{"K😀.KXG=KXWDownFileType##**guide one"});
  EXPECT_EQ(Announced(), "K?#_#;\r\n");
}

// A guide that comes with 1 GiB is cut at its limit and skipped; one that never comes holds
// the check, not the event loop.
TEST_F(IssueWatcherTest, GuidesThatNeverComeOrFloodLeaveTheEventLoopFree) {
  // Five minutes outlasts the test, so never.KXG is still pending when the test ends; huge.KXG
  // sends far more than any guide is allowed to hold.
  service_.SetSlowDelay(std::chrono::minutes(5));
  service_.SetBehaviour("/g/never.KXG", kxw::service::Behaviour::kSlow);
  service_.SetBehaviour("/g/huge.KXG", kxw::service::Behaviour::kHuge);
  cachedPage_ = "#____#K1#_#T1#_#c#_#" + Guide("huge.KXG") + ";K2#_#T2#_#c#_#" + Guide("1.KXG") +
                ";K3#_#T3#_#c#_#" + Guide("never.KXG") + "#____#";
  auto watcher = MakeWatcher();
  const auto asked = [this](const std::string& path) {
    for (const auto& request : service_.Requests())
      if (request.Path() == path) return true;
    return false;
  };
  kxw::test::ResetPeakMemory();
  const double memoryBefore = kxw::test::PeakMemoryMiB();
  // Starts the check and turns the loop until never.KXG is requested, measuring the longest
  // stretch in which the loop did not turn.
  const kxw::test::StallRun run = kxw::test::RunMeasuringStalls(
      [&] { watcher->Timer12Timer(); }, [&] { return asked("/g/never.KXG"); });
  EXPECT_TRUE(run.done);
  EXPECT_LT(run.longestStallMs, 1000);  // only tells a turning loop from a held one
  // A rise of less than 256 MiB shows that the huge body was never held whole.
  EXPECT_LT(kxw::test::PeakMemoryMiB() - memoryBefore, 256);
  EXPECT_TRUE(asked("/g/huge.KXG"));
  EXPECT_EQ(opened_, std::vector<std::string>{"K2.KXG=KXWDownFileType##**guide one"});
  EXPECT_TRUE(watcher->Busy());
  watcher.reset();  // ends the fetch and the check's folders
  // An empty temp_ shows that nothing of the held check outlives the watcher.
  EXPECT_TRUE(fs::is_empty(temp_));
}

TEST(SoundPlayer, StartsTheDesktopPlayerOnTheFileOrStaysSilent) {
  kxw::test::TempFolder folder;
  const fs::path bin = folder.path() / "bin";
  fs::create_directories(bin);
  const fs::path played = folder.path() / "played";
  // The script writes its argument count and then each argument, each followed by "|", so a path
  // with a space shows whether it arrived as one argument.
  WriteFile(bin / "paplay", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + played.string() + "'\n");
  fs::permissions(bin / "paplay", fs::perms::owner_all);
  const fs::path sound = folder.path() / "a b.wav";
  WriteFile(sound, "RIFF");
  // PATH is saved here and put back at the end, so later tests find the real tools.
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  // Only bin is on PATH, so pw-play is not found and paplay, the second entry of kPlayers, is
  // started.
  setenv("PATH", bin.c_str(), 1);
  EXPECT_FALSE(harrowen::PlaySoundFile((folder.path() / "missing.wav").string()));
  EXPECT_FALSE(harrowen::PlaySoundFile(""));
  EXPECT_TRUE(harrowen::PlaySoundFile(sound.string()));
  // The player runs detached, so the test waits for the final "|" in the file, not for the
  // process.
  EXPECT_TRUE(kxw::test::WaitUntil([&] { return ReadFile(played).ends_with("|"); }));
  EXPECT_EQ(ReadFile(played), "1|" + sound.string() + "|");
  // A PATH that names a missing folder finds no player, so an existing file still gives false.
  setenv("PATH", (folder.path() / "none").c_str(), 1);
  EXPECT_FALSE(harrowen::PlaySoundFile(sound.string()));
  setenv("PATH", path.c_str(), 1);
}

}  // namespace
