// Single-file fetches, the info hash of torrent files, the update download and a second
// InitP2P, against HTTP servers on 127.0.0.1 (the control runs its HTTP engine only).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "service/http_server.h"
#include "service/loopback_swarm.h"
#include "swarmlet/tests/control_harness.h"
#include "tests/support/test_folder.h"

namespace swarmlet::test {
namespace {

using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WriteFile;
namespace fs = std::filesystem;
using EndEvent = ProgressLog::EndEvent;

class SwarmletFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(source_);
    server_.ServeFolder(source_);
    torrent_ = MakeTorrent(source_, {"issue.KXW", RandomBytes(40000, 5), 16 * 1024, "", ""});
    WriteFile(source_ / "page.html", "<html><body>请尝试以下操作</body></html>");
    host_.Start(folder_.path().string(), "", "3");
  }
  // Waits for the next end event.
  bool WaitForEvents(std::size_t count) {
    return RunUntil([&] { return host_.log().events.size() >= count; });
  }
  std::string Fetched() const { return (folder_ / "guide").string(); }

  QtApp app_;
  TempFolder folder_;
  fs::path source_ = folder_ / "source";
  kxw::test::HttpServer server_;
  fs::path torrent_;
  HostedControl host_;
};

// Each fetch ends with exactly one event carrying its own texts; "yes" in any letter case
// asks for a torrent, and is handed back in lower case once the file is there.
TEST_F(SwarmletFetchTest, AFetchEndsWithTheEventItsFileEarns) {
  const struct {
    std::string url;
    std::string par1;
    bool ok;
    std::string par1Back;
  } cases[] = {
      {server_.Url("/issue.KXW.torrent"), "yes", true, "yes"},
      {server_.Url("/issue.KXW.torrent"), "YES", true, "yes"},
      {server_.Url("/page.html"), "yes", false, "yes"},  // a page in place of the torrent
      {server_.Url("/page.html"), "No", true, "no"},
      {server_.Url("/missing.torrent"), "YeS", false, "YeS"},
      {"file://" + torrent_.string(), "", false, ""},         // never reaches the engine
      {"http://127.0.0.1:1/t.torrent", "yes", false, "yes"},  // nobody listens
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string name = "f" + std::to_string(i) + ".KXT";
    const std::string state = Fetched() + "/f" + std::to_string(i) + ".sta";
    std::string out1 = "kept", out2 = "kept";
    EXPECT_EQ(host_->HttpDownBtTorFile(c.url, name, Fetched(), state, c.par1, "bt", &out1, &out2),
              "");
    EXPECT_EQ(out1 + out2, "keptkept");
    ASSERT_TRUE(WaitForEvents(i + 1)) << c.url;
    ASSERT_EQ(host_.log().events.size(), i + 1) << c.url;
    const EndEvent expected{c.ok ? "On_DTorr_OK" : "On_DTorr_Err",
                            {c.url, name, Fetched(), state, c.par1Back, "bt"}};
    EXPECT_EQ(host_.log().events.back(), expected) << c.url << " " << c.par1;
  }
  EXPECT_EQ(host_->GetINFOHASH(Fetched() + "/f0.KXT", nullptr, "", "", nullptr, nullptr),
            InfoHash(torrent_));
  // A page that failed as a torrent stays on disk.
  EXPECT_EQ(ReadFile(Fetched() + "/f2.KXT"), ReadFile(source_ / "page.html"));
}

TEST_F(SwarmletFetchTest, ThePropertiesTakeEffectOnlyWhenTheFetchStarts) {
  host_->Sethtof_strUrl(server_.Url("/issue.KXW.torrent"));
  host_->Sethtof_ToFile("t.KXT");
  host_->Sethtof_strPath(Fetched());
  host_->Sethtof_strDownTempFile("");
  host_->Sethtof_Par1("Yes");
  host_->Sethtof_Par2("bt");
  EXPECT_TRUE(server_.Requests().empty());
  host_->HttpDownBtTorFileQZR_Strar();
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(host_.log().events[0],
            (EndEvent{"On_DTorr_OK",
                      {server_.Url("/issue.KXW.torrent"), "t.KXT", Fetched(), "", "yes", "bt"}}));
  EXPECT_EQ(host_->Gethtof_Par1(), "Yes");
}

// A fetch still pending when the next starts ends with its own texts, from the event loop
// once the call has returned; the new one goes on. ExitP2P abandons a pending fetch
// without an event.
TEST_F(SwarmletFetchTest, APendingFetchIsEndedNotLost) {
  WriteFile(source_ / "slow.bin", RandomBytes(200000, 6));
  server_.SetThrottle(2000);
  kxw::test::HttpServer other;
  other.AddBody("/t.torrent", ReadFile(torrent_));
  host_->HttpDownBtTorFile(server_.Url("/slow.bin"), "slow.KXT", Fetched(), "", "yes", "bt",
                           nullptr, nullptr);
  ASSERT_TRUE(RunUntil([&] { return !server_.Requests().empty(); }));
  host_->HttpDownBtTorFile(other.Url("/t.torrent"), "t.KXT", Fetched(), "", "yes", "bt", nullptr,
                           nullptr);
  EXPECT_TRUE(host_.log().events.empty());
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(host_.log().events[0],
            (EndEvent{"On_DTorr_Err",
                      {server_.Url("/slow.bin"), "slow.KXT", Fetched(), "", "yes", "bt"}}));
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ(host_.log().events[1].name, "On_DTorr_OK");

  host_->HttpDownBtTorFile(server_.Url("/slow.bin"), "slow2.KXT", Fetched(), "", "", "kxh", nullptr,
                           nullptr);
  host_.End();
  EXPECT_EQ(host_.log().events.size(), 2u);
}

// Events fire from the event loop only, never inside a call of the host, and none follows
// ExitP2P. A host that starts a new fetch from every On_DTorr_Err is owed one event for the
// fetch that its call replaced; the fetch that its handler then replaces is owed none, so
// the two never keep each other going. ExitP2P with such a fetch pending returns at once.
TEST_F(SwarmletFetchTest, EventsNeverNestAndNoneFollowsExit) {
  WriteFile(source_ / "slow.bin", RandomBytes(200000, 6));
  server_.SetThrottle(2000);
  struct Restarting : ProgressLog {
    _DSwarmlet* control = nullptr;
    std::string url;
    bool in_host_call = false;  // the test is inside a call of the control
    int depth = 0, deepest = 0, inside_calls = 0, restarts = 0;
    void On_DTorr_Err(const std::string& strUrl, const std::string& ToFile,
                      const std::string& strPath, const std::string& strDownTempFile,
                      const std::string& Par1, const std::string& Par2) override {
      ProgressLog::On_DTorr_Err(strUrl, ToFile, strPath, strDownTempFile, Par1, Par2);
      if (in_host_call) ++inside_calls;
      deepest = std::max(deepest, ++depth);
      ++restarts;
      control->HttpDownBtTorFile(url, "again.KXT", strPath, "", "", "kxh", nullptr, nullptr);
      --depth;
    }
  } sink;
  sink.control = &*host_;
  sink.url = server_.Url("/slow.bin");
  const std::uint32_t cookie = host_->Events().Advise(&sink);
  const auto call = [&](const std::function<void()>& body) {
    sink.in_host_call = true;
    body();
    sink.in_host_call = false;
  };
  call([&] {
    host_->HttpDownBtTorFile(sink.url, "a.KXT", Fetched(), "", "", "kxh", nullptr, nullptr);
    host_->HttpDownBtTorFile(sink.url, "b.KXT", Fetched(), "", "", "kxh", nullptr, nullptr);
  });
  // a.KXT was replaced: its event comes from the event loop, and its handler's fetch
  // takes the place of b.KXT without owing it another.
  ASSERT_TRUE(RunUntil([&] { return !sink.events.empty(); }));
  EXPECT_FALSE(RunUntil([&] { return sink.events.size() > 1; }, std::chrono::seconds(1)));
  EXPECT_EQ(sink.events[0].texts[1], "a.KXT");
  EXPECT_EQ(sink.restarts, 1);
  EXPECT_LE(server_.Requests().size(), 3u);
  EXPECT_EQ(sink.deepest, 1);
  EXPECT_EQ(sink.inside_calls, 0);

  call([&] { host_->ExitP2P("", ""); });
  const std::size_t at_exit = sink.events.size();
  EXPECT_FALSE(RunUntil([&] { return sink.events.size() > at_exit; }, std::chrono::seconds(3)));
  EXPECT_EQ(sink.inside_calls, 0);
  EXPECT_EQ(sink.deepest, 1);
  host_->Events().Unadvise(cookie);
}

// A host may start its next fetch from inside the end event, as a retry on another server.
TEST_F(SwarmletFetchTest, TheEndEventMayStartTheNextFetch) {
  struct Retrying : ProgressLog {
    _DSwarmlet* control = nullptr;
    std::string retry;
    void On_DTorr_Err(const std::string& strUrl, const std::string& ToFile,
                      const std::string& strPath, const std::string& strDownTempFile,
                      const std::string& Par1, const std::string& Par2) override {
      ProgressLog::On_DTorr_Err(strUrl, ToFile, strPath, strDownTempFile, Par1, Par2);
      if (strUrl == retry) return;
      control->Sethtof_strUrl(retry);
      control->Sethtof_ToFile(ToFile);
      control->Sethtof_strPath(strPath);
      control->Sethtof_strDownTempFile(strDownTempFile);
      control->Sethtof_Par1(Par1);
      control->Sethtof_Par2(Par2);
      control->HttpDownBtTorFileQZR_Strar();
    }
  } sink;
  sink.control = &*host_;
  sink.retry = server_.Url("/issue.KXW.torrent");
  const std::uint32_t cookie = host_->Events().Advise(&sink);
  host_->HttpDownBtTorFile(server_.Url("/gone/issue.torrent"), "t.KXT", Fetched(), "", "yes", "bt",
                           nullptr, nullptr);
  ASSERT_TRUE(RunUntil([&] { return sink.events.size() >= 2; }));
  EXPECT_EQ(sink.events[0].name, "On_DTorr_Err");
  EXPECT_EQ(sink.events[1],
            (EndEvent{"On_DTorr_OK", {sink.retry, "t.KXT", Fetched(), "", "yes", "bt"}}));
  EXPECT_EQ(host_->GetINFOHASH(Fetched() + "/t.KXT", nullptr, "", "", nullptr, nullptr),
            InfoHash(torrent_));
  host_->Events().Unadvise(cookie);
}

TEST_F(SwarmletFetchTest, InfoHashOnlyOfTorrentFiles) {
  std::string out = "kept";
  EXPECT_EQ(host_->GetINFOHASH(torrent_.string(), &out, "", "", &out, &out), InfoHash(torrent_));
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(host_->GetINFOHASH((source_ / "page.html").string(), nullptr, "", "", nullptr, nullptr),
            "");
  EXPECT_EQ(host_->GetINFOHASH((source_ / "none").string(), nullptr, "", "", nullptr, nullptr), "");
}

// The update download ends with the one event its outcome earns, polled by the progress
// report, which it starts on a control without tasks.
struct UpdateCase {
  const char* path;
  const char* event;
};

class SwarmletUpdateTest : public SwarmletFetchTest,
                           public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(SwarmletUpdateTest, EndsWithItsEvent) {
  const std::string archive = RandomBytes(50000, 7);
  WriteFile(source_ / "update.zip", archive);
  const std::string url =
      GetParam().path[0] == '/' ? server_.Url(GetParam().path) : std::string(GetParam().path);
  const std::string folder = (folder_ / "update").string();
  EXPECT_GT(host_->Up_StartDownFile(url, "update.zip", folder + "/update.sta", folder, "", 0, 0),
            100);
  ASSERT_TRUE(WaitForEvents(1));
  ASSERT_FALSE(host_.log().reports.empty());
  EXPECT_EQ(host_.log().reports.back().text, "");
  const std::string event = GetParam().event;
  if (event == "On_Up_DownFileEnd") {
    EXPECT_EQ(host_.log().events[0], (EndEvent{event, {url, folder + "/update.zip"}}));
    EXPECT_EQ(ReadFile(folder + "/update.zip"), archive);
  } else if (event == "On_Up_DownFileNonentity") {
    EXPECT_EQ(host_.log().events[0], (EndEvent{event, {url}}));
  } else {
    EXPECT_EQ(host_.log().events[0], (EndEvent{event, {""}}));
  }
  ASSERT_TRUE(host_.WaitForReports(1));
  EXPECT_EQ(host_.log().events.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SwarmletUpdateTest,
    ::testing::Values(UpdateCase{"/update.zip", "On_Up_DownFileEnd"},
                      UpdateCase{"/missing.zip", "On_Up_DownFileNonentity"},
                      UpdateCase{"http://127.0.0.1:1/update.zip", "On_Up_DownFileError"}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.event); });

// Cancelled, or replaced by the next one, an update download stops and fires nothing.
TEST_F(SwarmletFetchTest, CancelledAndReplacedUpdatesEndQuietly) {
  EXPECT_EQ(host_->Up_CancelCurrDown("", 0), 1);
  WriteFile(source_ / "update.zip", RandomBytes(300000, 8));
  kxw::test::HttpServer other;
  other.AddBody("/next.zip", "next archive");
  const std::string folder = (folder_ / "update").string();
  server_.SetThrottle(5000);

  host_->Up_StartDownFile(server_.Url("/update.zip"), "a.zip", "", folder, "", 0, 0);
  ASSERT_TRUE(RunUntil([&] { return fs::exists(folder + "/a.zip"); }));
  EXPECT_EQ(host_->Up_CancelCurrDown("", 0), 1);
  ASSERT_TRUE(RunUntil([&] { return !fs::exists(folder + "/a.zip"); }));

  host_->Up_StartDownFile(server_.Url("/update.zip"), "b.zip", "", folder, "", 0, 0);
  ASSERT_TRUE(RunUntil([&] { return fs::exists(folder + "/b.zip"); }));
  host_->Up_StartDownFile(other.Url("/next.zip"), "c.zip", "", folder, "", 0, 0);
  server_.SetThrottle(0);  // a download still going would now finish and be told
  ASSERT_TRUE(WaitForEvents(1));
  ASSERT_TRUE(host_.WaitForReports(1));
  ASSERT_EQ(host_.log().events.size(), 1u);
  EXPECT_EQ(host_.log().events[0],
            (EndEvent{"On_Up_DownFileEnd", {other.Url("/next.zip"), folder + "/c.zip"}}));
  EXPECT_LT(fs::file_size(folder + "/b.zip"), 300000u);  // released, kept as it was
}

}  // namespace
}  // namespace swarmlet::test
