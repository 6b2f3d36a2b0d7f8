// HTTP tasks end to end: a range-capable server on 127.0.0.1, the control created by class
// id, and the files compared byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "service/http_server.h"
#include "service/loopback_swarm.h"
#include "swarmlet/swarmlet_ctrl.h"
#include "swarmlet/tests/control_harness.h"
#include "tests/fixtures/ftp_server.h"
#include "tests/support/test_folder.h"

namespace swarmlet::test {
namespace {

using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WriteFile;
namespace fs = std::filesystem;

class SwarmletHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(source_);
    fs::create_directories(downloads_);
    server_.ServeFolder(source_);
    host_.Start(downloads_.string(), "", "3");
  }

  QtApp app_;
  // Declared before source_ and downloads_, which are built from it; members initialize in
  // declaration order, so moving it below them would build those paths from an unmade folder.
  TempFolder folder_;
  fs::path source_ = folder_ / "source";
  fs::path downloads_ = folder_ / "downloads";
  // Serves files from source_ (see SetUp) with Range support, and records every request it gets so
  // tests can inspect headers and targets afterwards.
  kxw::test::HttpServer server_;
  HostedControl host_;
};

TEST_F(SwarmletHttpTest, DownloadFinishesIdenticalThroughItsStates) {
  const std::string bytes = RandomBytes(400000, 7);
  WriteFile(source_ / "issue.pdf", bytes);
  server_.SetThrottle(100000);  // a few reports while it runs

  // A state file path is passed, so the task can later be found again from that file alone.
  AddResult added = AddTask(*host_, server_.Url("/issue.pdf"), "issue.pdf", downloads_.string(),
                            (folder_ / "issue.sta").string(), "");
  EXPECT_EQ(added.id, "H_0");
  // The three fields are joined, so the check passes only when every one of them is empty.
  EXPECT_EQ(added.file + added.hash + added.comment, "");
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return e[4] == "5"; }));

  // The first entry is taken while the transfer is still going (state "1", under 100 percent); the
  // last is the finished one.
  auto history = host_.log().History("H_0");
  ASSERT_GE(history.size(), 2u);
  const auto& running = history.front();
  EXPECT_EQ(running[4], "1");
  EXPECT_LT(std::stoi(running[2]), 100);
  const auto& done = history.back();
  // 400000 bytes / 1024 = 390.6, shown rounded as 391 KB for both the done and the total part.
  EXPECT_EQ(done[1], "391 KB*391 KB");
  EXPECT_EQ(done[2], "100");
  EXPECT_EQ(done[3].substr(done[3].size() - 2), "/s");
  EXPECT_EQ(ReadFile(downloads_ / "issue.pdf"), bytes);
  EXPECT_EQ(host_.log().reports.back().count, 0);
}

TEST_F(SwarmletHttpTest, StoppedDownloadIsFinishedByANewControl) {
  const std::string bytes = RandomBytes(2000000, 8);
  WriteFile(source_ / "big.pdf", bytes);
  const std::string state = (folder_ / "big.sta").string();
  server_.SetThrottle(64000);

  AddTask(*host_, server_.Url("/big.pdf"), "big.pdf", downloads_.string(), state, "");
  // 2000000 / 1024 = 1953.1, so "1953 KB*" means the total is known; the next wait requires some
  // bytes to be done as well.
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return e[1].rfind("1953 KB*", 0) == 0; }));
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return e[1] != "1953 KB*0 B"; }));
  // Ending mid-transfer must leave a partial file, which the size check below confirms.
  host_.End();
  ASSERT_LT(fs::file_size(downloads_ / "big.pdf"), bytes.size());

  server_.SetThrottle(0);
  host_.Start(downloads_.string(), "", "3");
  // The state file names the download: URL, name and folder given here are not used.
  AddResult added = AddTask(*host_, server_.Url("/elsewhere"), "other.pdf",
                            (folder_ / "other").string(), state, "");
  EXPECT_EQ(added.id, "H_0");
  // The size reported comes from the state file, not from the unused URL "/elsewhere".
  EXPECT_EQ(added.size, "2000000");
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return e[4] == "5"; }));
  EXPECT_EQ(host_.log().Entry("H_0")[2], "100");
  EXPECT_EQ(ReadFile(downloads_ / "big.pdf"), bytes);
  EXPECT_FALSE(fs::exists(folder_ / "other"));

  // A Range header other than "bytes=0-" shows the second control continued from an offset instead
  // of starting over.
  bool continued = false;
  for (const auto& request : server_.Requests()) {
    const std::string range = request.Header("Range");
    if (!range.empty() && range != "bytes=0-") continued = true;
  }
  EXPECT_TRUE(continued);
}

// FTP addresses make tasks and waiting downloads like HTTP ones.
TEST_F(SwarmletHttpTest, FtpAddressesAreDownloadedToo) {
  const std::string bytes = RandomBytes(300000, 10);
  WriteFile(source_ / "issue.pdf", bytes);
  kxw::test::FtpServer ftp(source_);
  // No target name: the file is named after the last part of the URL.
  EXPECT_EQ(AddTask(*host_, ftp.Url("/issue.pdf"), "", downloads_.string(), "", "").id, "H_0");
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return e[4] == "5"; }));
  // 300000 / 1024 = 292.97, shown as 293 KB.
  EXPECT_EQ(host_.log().Entry("H_0")[1], "293 KB*293 KB");
  EXPECT_EQ(ReadFile(downloads_ / "issue.pdf"), bytes);
  const std::string folder = (folder_ / "fetched").string();
  // The blocking download creates the missing "fetched" folder and returns the saved path.
  EXPECT_EQ(host_->HttpDownFile(ftp.Url("/issue.pdf"), "", folder, "", "", "", nullptr, nullptr),
            folder + "/issue.pdf");
  EXPECT_EQ(ReadFile(folder + "/issue.pdf"), bytes);
}

// StopRw and Resum_Rw at once leave the task running; the other way round, stopped.
TEST_F(SwarmletHttpTest, TheLastOfStopAndResumeHolds) {
  const std::string bytes = RandomBytes(400000, 11);
  WriteFile(source_ / "issue.pdf", bytes);
  // Slow enough that the task is still running when the calls below arrive.
  server_.SetThrottle(40000);
  AddTask(*host_, server_.Url("/issue.pdf"), "issue.pdf", downloads_.string(), "", "");
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return !e[1].ends_with("*0 B"); }));
  // Resume then stop in quick succession: the stop comes last, so the task must settle at "3".
  EXPECT_EQ(host_->Resum_Rw("H_0"), 1);
  EXPECT_EQ(host_->StopRw("H_0"), 1);
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return e[4] == "3"; }));
  server_.SetThrottle(0);
  // Now stop then resume: the resume comes last, so the task must run on to "5".
  EXPECT_EQ(host_->StopRw("H_0"), 1);
  EXPECT_EQ(host_->Resum_Rw("H_0"), 1);
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return e[4] == "5"; }));
  EXPECT_EQ(ReadFile(downloads_ / "issue.pdf"), bytes);
}

// A file past 4 GiB: the size handed back and the sizes in the progress text are whole.
TEST_F(SwarmletHttpTest, FilesPastFourGibibytesKeepTheirSize) {
  // 4 << 30 is 4294967296, so the size is 4294967301, just past what 32 bits can hold.
  const std::int64_t size = (4LL << 30) + 5;
  { std::ofstream(source_ / "huge.bin").put('x'); }
  // Extending the one-byte file with truncate makes a large file without writing 4 GiB of data.
  ASSERT_EQ(truncate((source_ / "huge.bin").c_str(), size), 0);
  const std::string state = (folder_ / "huge.sta").string();
  server_.SetThrottle(32000);

  AddTask(*host_, server_.Url("/huge.bin"), "huge.bin", downloads_.string(), state, "");
  // 4294967301 / 1048576 = 4096.000005, so the total reads "4096 MB".
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return e[1].rfind("4096 MB*", 0) == 0; }));
  // At this throttle almost nothing of 4 GiB is done, so the percent stays 0.
  EXPECT_EQ(host_.log().Entry("H_0")[2], "0");
  host_.End();

  host_.Start(downloads_.string(), "", "3");
  // Only the state file is given; everything else, including the 64-bit size, must come back from
  // it.
  AddResult added = AddTask(*host_, "", "", "", state, "");
  EXPECT_EQ(added.size, std::to_string(size));
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return e[1].rfind("4096 MB*", 0) == 0; }));
}

TEST_F(SwarmletHttpTest, TargetNamesStayInsideTheFolder) {
  WriteFile(source_ / "page.pdf", "page bytes");
  const struct {
    std::string toFile;
    std::string saved;
  } cases[] = {{"../escape.pdf", ".._escape.pdf"},
               {"sub/dir.pdf", "sub_dir.pdf"},
               {"", "page.pdf"},  // no name: the URL's
               {"..", "page.pdf"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each case gets its own folder so the entry count below sees only that case's file.
    const fs::path target = downloads_ / ("case" + std::to_string(i));
    AddTask(*host_, server_.Url("/page.pdf"), cases[i].toFile, target.string(), "", "");
    // Ids go up H_0, H_1, ... because the same host keeps adding tasks.
    const std::string id = "H_" + std::to_string(i);
    ASSERT_TRUE(host_.WaitForEntry(id, [](auto& e) { return e[4] == "5"; })) << cases[i].toFile;
    EXPECT_EQ(ReadFile(target / cases[i].saved), "page bytes") << cases[i].toFile;
    std::size_t count = 0;
    // Exactly one entry means no leftover state or partial file sits beside the saved one.
    for ([[maybe_unused]] auto& entry : fs::directory_iterator(target)) ++count;
    EXPECT_EQ(count, 1u) << cases[i].toFile;
  }
  EXPECT_FALSE(fs::exists(folder_ / "escape.pdf"));
  EXPECT_FALSE(fs::exists(downloads_ / "escape.pdf"));
}

// Addresses come as users typed or pasted them: blanks around one are dropped and blanks
// inside it are sent encoded.
TEST_F(SwarmletHttpTest, BlanksAroundAnAddressAreDropped) {
  // Only the encoded path is known to the server, so a request with a raw blank would not get
  // these bytes.
  server_.AddBody("/my%20page.pdf", "page bytes");
  const std::string cases[] = {"  " + server_.Url("/my page.pdf"),
                               server_.Url("/my page.pdf") + " "};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const fs::path target = downloads_ / ("case" + std::to_string(i));
    AddTask(*host_, cases[i], "page.pdf", target.string(), "", "");
    const std::string id = "H_" + std::to_string(i);
    // A failed state "4" also ends the wait quickly; the next line then demands "5".
    ASSERT_TRUE(host_.WaitForEntry(id, [](auto& e) { return e[4] == "5" || e[4] == "4"; }));
    EXPECT_EQ(host_.log().History(id).back()[4], "5") << cases[i];
    EXPECT_EQ(ReadFile(target / "page.pdf"), "page bytes") << cases[i];
  }
}

TEST_F(SwarmletHttpTest, TheReferringAddressComesFromTheSettings) {
  WriteFile(source_ / "a.pdf", "a");
  AddTask(*host_, server_.Url("/a.pdf"), "a.pdf", downloads_.string(), "", "");
  ASSERT_TRUE(host_.WaitForEntry("H_0", [](auto& e) { return e[4] == "5"; }));

  SwarmletSettings settings;
  settings.referer = "http://referer.example/shelf";
  CSwarmletCtrl configured(settings);
  ProgressLog configuredLog;
  configured.Events().Advise(&configuredLog);
  configured.InitP2P((folder_ / "configured").string(), "", "", "3");
  // No folder given: the folder passed to InitP2P is used, as the read below shows.
  AddTask(configured, server_.Url("/a.pdf"), "a.pdf", "", "", "");
  ASSERT_TRUE(RunUntil([&] {
    auto entry = configuredLog.Entry("H_0");
    // The size check keeps e[4] from being read before the row exists.
    return entry.size() == 5 && entry[4] == "5";
  }));
  configured.ExitP2P("", "");
  EXPECT_EQ(ReadFile(folder_ / "configured" / "a.pdf"), "a");

  // Requests come in order: host_'s download with the default referer first, then the configured
  // control's.
  std::vector<std::string> referers;
  for (const auto& request : server_.Requests()) referers.push_back(request.Header("Referer"));
  EXPECT_EQ(referers,
            (std::vector<std::string>{httpftp::kDefaultReferer, "http://referer.example/shelf"}));
}

TEST_F(SwarmletHttpTest, WaitingDownloadAnswersTheFileOrNothing) {
  WriteFile(source_ / "t.torrent", "torrent bytes");
  const std::string folder = (folder_ / "fetched").string();
  const struct {
    std::string url;
    std::string toFile;
    std::string answer;
  } cases[] = {
      {server_.Url("/t.torrent"), "t.torrent", folder + "/t.torrent"},
      {server_.Url("/t.torrent"), "", folder + "/t.torrent"},  // named after the URL
      {server_.Url("/t.torrent"), "../up.torrent", folder + "/.._up.torrent"},
      {server_.Url("/none.torrent"), "none.torrent", ""},
      {"file://" + (source_ / "t.torrent").string(), "f.torrent", ""},
  };
  for (const auto& c : cases) {
    // Both out values are preset so the check below shows the call leaves them untouched.
    std::string out1 = "kept", out2 = "kept";
    EXPECT_EQ(host_->HttpDownFile(c.url, c.toFile, folder, "", "", "", &out1, &out2), c.answer)
        << c.url << " " << c.toFile;
    EXPECT_EQ(out1 + out2, "keptkept");
    if (!c.answer.empty()) {
      EXPECT_EQ(ReadFile(c.answer), "torrent bytes");
    }
  }
  EXPECT_FALSE(fs::exists(folder_ / "up.torrent"));
}

// A download that does not finish within the waits gives nothing, and the host's events
// ran meanwhile.
TEST_F(SwarmletHttpTest, WaitingDownloadGivesUpOnASlowFile) {
  WriteFile(source_ / "slow.bin", RandomBytes(100000, 9));
  // At this throttle 100000 bytes cannot finish within the waits of the blocking call.
  server_.SetThrottle(1000);
  AddTask(*host_, server_.Url("/missing"), "m", downloads_.string(), "", "");  // starts the timer
  EXPECT_EQ(host_->HttpDownFile(server_.Url("/slow.bin"), "slow.bin", downloads_.string(), "", "",
                                "", nullptr, nullptr),
            "");
  // Reports arrived while the blocking call ran, so the host's events were processed meanwhile.
  EXPECT_GE(host_.log().reports.size(), 3u);
}

// HTTP downloads go through the host's proxy unless the host follows the system's settings
// ("100"). The address asked for is one where nothing listens: only a proxy can answer.
TEST_F(SwarmletHttpTest, HttpDownloadsUseTheProxyUnlessTheSystemsIsChosen) {
  // With these variables unset, following the system's settings means no proxy at all.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  kxw::test::HttpServer proxy;
  // Port 1 has no listener, so a direct request fails and only a proxy can reply.
  const std::string url = "http://127.0.0.1:1/x.pdf";
  const struct {
    const char* bak1;
    const char* state;    // 0: the proxy answered 404; 4: nobody answered
    std::size_t proxied;  // requests the proxy has received by then
  } cases[] = {{"0", "0", 1}, {"100", "4", 1}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(host_->SetPtopProxy("127.0.0.1", proxy.port(), "", "", 4, cases[i].bak1, ""), 1);
    AddTask(*host_, url, "x" + std::to_string(i), downloads_.string(), "", "");
    const std::string id = "H_" + std::to_string(i);
    ASSERT_TRUE(host_.WaitForEntry(id, [&](auto& e) { return e[4] == cases[i].state; }))
        << cases[i].bak1;
    std::size_t proxied = 0;
    // Only requests whose target is the full URL count, the form a proxy receives.
    for (const auto& request : proxy.Requests()) proxied += request.target == url;
    EXPECT_EQ(proxied, cases[i].proxied) << cases[i].bak1;
  }
}

}  // namespace
}  // namespace swarmlet::test
