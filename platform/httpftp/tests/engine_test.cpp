#include "platform/httpftp/engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "service/http_server.h"
#include "tests/fixtures/wait_until.h"
#include "tests/support/test_folder.h"

namespace httpftp {
namespace {

using kxw::test::HttpServer;
using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WaitUntil;
namespace fs = std::filesystem;

std::string RandomBytes(std::size_t size, unsigned seed = 7) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

// An engine, a server and a download folder with its state file.
class HttpEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine_.Startup(); }

  std::string StateFile() const { return (folder_ / "issue.sta").string(); }
  std::string Target() const { return (folder_ / "issue.kxw").string(); }

  Handle Start(Engine& engine, const std::string& path) {
    return engine.Downloader_Initialize(server_.Url(path), folder_.path().string(), "issue.kxw",
                                        {StateFile(), kDefaultReferer});
  }

  bool WaitForState(Engine& engine, Handle handle, int state) {
    return WaitUntil([&] { return engine.Downloader_GetState(handle) == state; });
  }

  // Starts a throttled download of `body` and stops it (or shuts the engine down) after
  // the first bytes; returns how many bytes it left on disk.
  std::int64_t DownloadPart(const std::string& body, bool stop_explicitly) {
    server_.AddBody("/issue", body);
    server_.SetThrottle(64 * 1024);
    Engine first;
    first.Startup();
    Handle handle = Start(first, "/issue");
    EXPECT_TRUE(WaitUntil([&] { return first.Downloader_GetDownloadedSize(handle) >= 16 * 1024; }));
    EXPECT_EQ(first.Downloader_GetFileSize(handle), static_cast<std::int64_t>(body.size()));
    // The file is written in place: a reader sees the bytes that have arrived.
    std::string growing = ReadFile(Target());
    EXPECT_FALSE(growing.empty());
    EXPECT_EQ(growing, body.substr(0, growing.size()));
    if (stop_explicitly) {
      first.Downloader_Stop(handle);
      EXPECT_TRUE(WaitForState(first, handle, kStopped));
    }
    first.Shutdown();
    server_.SetThrottle(0);
    return static_cast<std::int64_t>(fs::file_size(Target()));
  }

  std::string LastRange() {
    auto requests = server_.Requests();
    return requests.empty() ? std::string() : requests.back().Header("range");
  }

  HttpServer server_;
  TempFolder folder_;
  Engine engine_;
};

TEST_F(HttpEngineTest, DownloadsAWholeFile) {
  const std::string body = RandomBytes(700 * 1024);
  server_.AddBody("/issue", body);
  Handle handle = Start(engine_, "/issue");
  EXPECT_GT(handle, 100u);
  ASSERT_TRUE(WaitForState(engine_, handle, kFinished));
  EXPECT_EQ(ReadFile(Target()), body);
  EXPECT_EQ(engine_.Downloader_GetFileSize(handle), static_cast<std::int64_t>(body.size()));
  EXPECT_EQ(engine_.Downloader_GetDownloadedSize(handle), static_cast<std::int64_t>(body.size()));
  EXPECT_EQ(engine_.Downloader_GetPercentDone(handle), 100.0);
  EXPECT_EQ(server_.Requests().back().Header("referer"), kDefaultReferer);

  // The state file remembers the finished download.
  Engine later;
  later.Startup();
  Handle loaded = later.Downloader_Load(StateFile());
  EXPECT_EQ(later.Downloader_GetState(loaded), kFinished);

  engine_.Downloader_Release(handle, true);
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(Target()); }));
}

TEST_F(HttpEngineTest, MissingFileIsNotFound) {
  Handle handle = Start(engine_, "/missing");
  ASSERT_TRUE(WaitForState(engine_, handle, kNotFound));
  EXPECT_FALSE(fs::exists(Target()));
}

TEST_F(HttpEngineTest, ResumesFromTheStateFileWithARangeRequest) {
  struct Case {
    const char* name;
    bool stop_explicitly;  // else the engine is shut down mid-way, as at exit
    bool server_ignores_range;
  } cases[] = {
      {"stopped", true, false},
      {"interrupted", false, false},
      {"server ignores Range", true, true},
  };
  const std::string body = RandomBytes(512 * 1024, 11);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Target());
    std::int64_t part = DownloadPart(body, c.stop_explicitly);
    ASSERT_GT(part, 0);
    ASSERT_LT(part, static_cast<std::int64_t>(body.size()));
    server_.SetIgnoreRange(c.server_ignores_range);

    Engine next;
    next.Startup();
    Handle handle = next.Downloader_Load(StateFile());
    EXPECT_EQ(next.Downloader_GetState(handle), kStopped);
    EXPECT_EQ(next.Downloader_GetDownloadedSize(handle), part);
    next.Downloader_Resume(handle);
    ASSERT_TRUE(WaitForState(next, handle, kFinished));
    EXPECT_EQ(LastRange(), "bytes=" + std::to_string(part) + "-");
    EXPECT_EQ(ReadFile(Target()), body);
    server_.SetIgnoreRange(false);
  }
}

TEST_F(HttpEngineTest, RefusesAddressesThatAreNotHttp) {
  server_.AddBody("/issue", "data");
  server_.AddRedirect("/to-file", "file:///etc/hostname");
  server_.AddRedirect("/to-ftp", "ftp://127.0.0.1/issue");
  for (const std::string& url : {std::string("file:///etc/hostname"),
                                std::string("ftp://127.0.0.1/issue"), std::string("issue"),
                                server_.Url("/to-file"), server_.Url("/to-ftp")}) {
    SCOPED_TRACE(url);
    Handle handle = engine_.Downloader_Initialize(url, folder_.path().string(), "issue.kxw",
                                                  {StateFile(), ""});
    EXPECT_GT(handle, 100u);
    EXPECT_TRUE(WaitForState(engine_, handle, kFailed));
    EXPECT_FALSE(fs::exists(Target()));
  }
  for (const auto& request : server_.Requests()) EXPECT_NE(request.target, "/issue");
}

TEST_F(HttpEngineTest, RefusesFileNamesThatLeaveTheFolder) {
  server_.AddBody("/issue", "data");
  for (const char* name : {"../escaped", "a/b", "..", "a\\b"}) {
    SCOPED_TRACE(name);
    Handle handle = engine_.Downloader_Initialize(server_.Url("/issue"),
                                                  (folder_ / "sub").string(), name, {});
    EXPECT_TRUE(WaitForState(engine_, handle, kFailed));
  }
  EXPECT_FALSE(fs::exists(folder_ / "escaped"));
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HttpEngineTest, SizesBeyondTwoGibibytes) {
  // A sparse source of 2 GiB + 1 MiB whose last MiB holds data.
  const std::int64_t head = std::int64_t{2} << 30;
  const std::string tail = RandomBytes(1 << 20, 5);
  TempFolder source;
  {
    int fd = open((source / "big.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), head), static_cast<ssize_t>(tail.size()));
    close(fd);
  }
  server_.ServeFolder(source.path());
  server_.SetThrottle(64 * 1024);
  Handle handle = Start(engine_, "/big.bin");
  ASSERT_TRUE(WaitUntil([&] { return engine_.Downloader_GetDownloadedSize(handle) > 0; }));
  EXPECT_EQ(engine_.Downloader_GetFileSize(handle), head + static_cast<std::int64_t>(tail.size()));
  engine_.Downloader_Stop(handle);
  ASSERT_TRUE(WaitForState(engine_, handle, kStopped));
  engine_.Shutdown();

  // Pretend the leading zeros arrived: the resumed request starts past 2 GiB.
  fs::resize_file(Target(), static_cast<std::uintmax_t>(head));
  server_.SetThrottle(0);
  Engine next;
  next.Startup();
  handle = next.Downloader_Load(StateFile());
  next.Downloader_Resume(handle);
  ASSERT_TRUE(WaitForState(next, handle, kFinished));
  EXPECT_EQ(LastRange(), "bytes=2147483648-");
  EXPECT_EQ(next.Downloader_GetDownloadedSize(handle), head + static_cast<std::int64_t>(tail.size()));
  std::string got(tail.size(), '\0');
  int fd = open(Target().c_str(), O_RDONLY);
  ASSERT_EQ(pread(fd, got.data(), got.size(), head), static_cast<ssize_t>(got.size()));
  close(fd);
  EXPECT_EQ(got, tail);
}

TEST_F(HttpEngineTest, GoesThroughTheProxy) {
  HttpServer proxy;
  proxy.AddBody("/never", "x");
  engine_.SetProxy("127.0.0.1:" + std::to_string(proxy.port()), "", "");
  Handle handle = engine_.Downloader_Initialize("http://example.invalid/issue",
                                                folder_.path().string(), "issue.kxw", {});
  ASSERT_TRUE(WaitUntil([&] { return engine_.Downloader_GetState(handle) != kRunning; }));
  ASSERT_FALSE(proxy.Requests().empty());
  EXPECT_EQ(proxy.Requests().front().target, "http://example.invalid/issue");
}

TEST(HttpEngineLifeTest, NoHandlesOutsideStartupAndShutdown) {
  Engine engine;
  EXPECT_EQ(engine.Downloader_Initialize("http://127.0.0.1:1/x", "/tmp", "x", {}), 0u);
  engine.Startup();
  Handle handle = engine.Downloader_Initialize("http://127.0.0.1:1/x", "", "x", {});
  EXPECT_GT(handle, 100u);
  engine.Shutdown();
  EXPECT_EQ(engine.Downloader_GetState(handle), kFailed);
}

}  // namespace
}  // namespace httpftp
