#include "platform/httpftp/engine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/httpftp/httpftp_log.h"
#include "service/http_server.h"
#include "tests/fixtures/ftp_server.h"
#include "tests/fixtures/wait_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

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

// A server on 127.0.0.1 whose first answer breaks off after half the body: it stops sending
// and keeps the connection open, or it closes the connection. The next `silent_tries`
// requests get nothing on a connection held open (as from a proxy that holds it); every later
// request gets the rest of the body as the range it asks for. The ranges asked for are kept.
class BreakingServer {
 public:
  BreakingServer(std::string body, bool keeps_connection, int silent_tries = 0)
      : body_(std::move(body)), keeps_connection_(keeps_connection), silent_tries_(silent_tries) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  ~BreakingServer() {
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    for (int fd : held_) close(fd);
    close(listener_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/issue"; }
  std::vector<std::string> Ranges() {
    std::lock_guard lock(mutex_);
    return ranges_;
  }

 private:
  void Serve() {
    for (int fd; (fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      const std::size_t range = request.find("Range: bytes=");
      std::size_t from = 0;
      if (range != std::string::npos) from = std::stoul(request.substr(range + 13));
      {
        std::lock_guard lock(mutex_);
        ranges_.push_back(range == std::string::npos ? "" : std::to_string(from) + "-");
      }
      if (from != 0 && silent_tries_ > 0) {
        --silent_tries_;
        held_.push_back(fd);
        continue;
      }
      const std::string size = std::to_string(body_.size());
      std::string reply;
      if (from == 0) {
        reply = "HTTP/1.1 200 OK\r\nContent-Length: " + size + "\r\nETag: \"e\"\r\n\r\n" +
                body_.substr(0, body_.size() / 2);
      } else {
        reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) +
                "-" + std::to_string(body_.size() - 1) + "/" + size +
                "\r\nContent-Length: " + std::to_string(body_.size() - from) +
                "\r\nETag: \"e\"\r\n\r\n" + body_.substr(from);
      }
      send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      if (from == 0 && keeps_connection_)
        held_.push_back(fd);
      else
        close(fd);
    }
  }

  const std::string body_;
  const bool keeps_connection_;
  int silent_tries_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::vector<int> held_;
  std::mutex mutex_;
  std::vector<std::string> ranges_;
};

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

// A file already at the target (an earlier download's, left with execute bits) loses them
// before its first byte is written; a link at the target is not followed.
TEST_F(HttpEngineTest, TheFileNeverKeepsExecuteBitsAndALinkAtItIsNotFollowed) {
  const std::string body = RandomBytes(700 * 1024);
  server_.AddBody("/issue", body);
  server_.SetThrottle(64 * 1024);
  kxw::test::WriteFile(Target(), "#!/bin/sh\n");
  fs::permissions(Target(), fs::perms::owner_all | fs::perms::group_read);
  Handle handle = Start(engine_, "/issue");
  ASSERT_TRUE(WaitUntil([&] { return engine_.Downloader_GetDownloadedSize(handle) > 0; }));
  EXPECT_EQ(fs::status(Target()).permissions() & fs::perms::owner_exec, fs::perms::none);
  server_.SetThrottle(0);
  ASSERT_TRUE(WaitForState(engine_, handle, kFinished));
  EXPECT_EQ(ReadFile(Target()), body);
  engine_.Downloader_Release(handle, false);

  const fs::path elsewhere = folder_ / "elsewhere";
  kxw::test::WriteFile(elsewhere, "kept");
  fs::remove(Target());
  fs::remove(StateFile());
  fs::create_symlink(elsewhere, Target());
  handle = Start(engine_, "/issue");
  ASSERT_TRUE(WaitForState(engine_, handle, kFailed));
  EXPECT_EQ(ReadFile(elsewhere), "kept");
}

TEST_F(HttpEngineTest, MissingFileIsNotFound) {
  Handle handle = Start(engine_, "/missing");
  ASSERT_TRUE(WaitForState(engine_, handle, kNotFound));
  EXPECT_FALSE(fs::exists(Target()));
}

TEST_F(HttpEngineTest, TheTraceSaysWhyADownloadFailed) {
  EXPECT_FALSE(lcHttpFtp().isDebugEnabled());  // users see nothing unless they ask
  kxw::test::TraceRecorder trace("kxw.httpftp");
  server_.AddBody("/issue", "body");
  server_.SetBehaviour("/issue", kxw::service::Behaviour::kErrorPage);
  Handle handle = Start(engine_, "/issue");
  EXPECT_TRUE(WaitForState(engine_, handle, kFailed));
  EXPECT_TRUE(WaitUntil([&] { return trace.Has("status 500"); }));
  EXPECT_TRUE(trace.Has(QString::fromStdString(Target())));
  // The status is the cause, not the write that curl reports when the body is refused.
  EXPECT_FALSE(trace.Has("Failed writing"));
  engine_.Shutdown();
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

// Stops and resumes in any order and at any spacing end in the state of the last call;
// a resumed download goes on from the bytes on disk and its file comes out whole.
TEST_F(HttpEngineTest, StopsAndResumesEndInTheStateOfTheLastCall) {
  const struct Case {
    const char* calls;  // 'S' Downloader_Stop, 'R' Downloader_Resume
    int spacing_ms;
  } cases[] = {
      {"SR", 0},   {"SR", 10},   {"SR", 1000}, {"RS", 0},   {"SRS", 0},
      {"SRSR", 0}, {"SRSR", 10}, {"SSRR", 0},  {"RRSS", 0}, {"SRRS", 10},
  };
  const std::string body = RandomBytes(512 * 1024, 13);
  server_.AddBody("/issue", body);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.calls) + " " + std::to_string(c.spacing_ms) + " ms");
    server_.SetThrottle(32 * 1024);
    Handle handle = Start(engine_, "/issue");
    ASSERT_TRUE(WaitUntil([&] { return engine_.Downloader_GetDownloadedSize(handle) > 0; }));
    for (const char* call = c.calls; *call; ++call) {
      if (call != c.calls) std::this_thread::sleep_for(std::chrono::milliseconds(c.spacing_ms));
      if (*call == 'S')
        engine_.Downloader_Stop(handle);
      else
        engine_.Downloader_Resume(handle);
    }
    if (std::string(c.calls).back() == 'S') {
      ASSERT_TRUE(WaitForState(engine_, handle, kStopped));
      engine_.Downloader_Resume(handle);
    }
    server_.SetThrottle(0);
    ASSERT_TRUE(WaitForState(engine_, handle, kFinished));
    EXPECT_EQ(ReadFile(Target()), body);
    engine_.Downloader_Release(handle, true);
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(Target()); }));
  }
}

// A transfer that breaks off midway, its server silent on an open connection or gone,
// continues with a range request after the bytes on disk, and the file comes out whole; so
// does one whose first range request gets nothing on a connection held open: it asks again.
TEST_F(HttpEngineTest, ATransferThatBreaksOffContinuesWithARangeRequest) {
  const std::string body = RandomBytes(300 * 1024, 13);
  const struct {
    const char* server;
    bool keeps_connection;
    int silent_tries;
  } cases[] = {{"stops sending", true, 0},
               {"closes the connection", false, 0},
               {"stops sending, then holds a range request silent", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    fs::remove(Target());
    BreakingServer server(body, c.keeps_connection, c.silent_tries);
    const Handle handle = engine_.Downloader_Initialize(server.Url(), folder_.path().string(),
                                                        "issue.kxw", {StateFile(), ""});
    ASSERT_TRUE(WaitUntil([&] { return engine_.Downloader_GetState(handle) != kRunning; },
                          std::chrono::seconds(150)));
    EXPECT_EQ(engine_.Downloader_GetState(handle), kFinished);
    EXPECT_TRUE(ReadFile(Target()) == body);
    std::vector<std::string> ranges{""};
    ranges.insert(ranges.end(), 1 + c.silent_tries, std::to_string(body.size() / 2) + "-");
    EXPECT_EQ(server.Ranges(), ranges);
    engine_.Downloader_Release(handle, false);
  }
}

TEST_F(HttpEngineTest, RefusesAddressesThatAreNotHttpHttpsOrFtp) {
  server_.AddBody("/issue", "data");
  server_.AddRedirect("/to-file", "file:///etc/hostname");
  server_.AddRedirect("/to-dict", "dict://127.0.0.1/issue");
  for (const std::string& url :
       {std::string("file:///etc/hostname"), std::string("gopher://127.0.0.1/issue"),
        std::string("ftps://127.0.0.1/issue"), std::string("issue"), server_.Url("/to-file"),
        server_.Url("/to-dict")}) {
    SCOPED_TRACE(url);
    Handle handle =
        engine_.Downloader_Initialize(url, folder_.path().string(), "issue.kxw", {StateFile(), ""});
    EXPECT_GT(handle, 100u);
    EXPECT_TRUE(WaitForState(engine_, handle, kFailed));
    EXPECT_FALSE(fs::exists(Target()));
  }
  for (const auto& request : server_.Requests()) EXPECT_NE(request.target, "/issue");
}

// FTP addresses, given or reached by a redirect, are downloaded like HTTP ones; blanks in
// an address are sent percent-encoded, and a file name taken from the address is decoded.
TEST_F(HttpEngineTest, FetchesFtpAndAddressesWithBlanks) {
  TempFolder root;
  const std::string body = RandomBytes(300 * 1024, 17);
  kxw::test::WriteFile(root / "issue.pdf", body);
  kxw::test::WriteFile(root / "my issue.pdf", body);
  kxw::test::WriteFile(root / "empty.pdf", "");
  kxw::test::FtpServer ftp(root.path());
  server_.AddBody("/my%20issue.pdf", body);
  server_.AddRedirect("/to-ftp", ftp.Url("/issue.pdf"));
  const struct {
    std::string url;
    const char* name;  // the name given; empty: the one in the address
    const char* saved_as;
    int state;
    const std::string* content;
  } cases[] = {
      {ftp.Url("/issue.pdf"), "a.pdf", "a.pdf", kFinished, &body},
      {server_.Url("/to-ftp"), "b.pdf", "b.pdf", kFinished, &body},
      {ftp.Url("/my issue.pdf"), "", "my issue.pdf", kFinished, &body},
      {" " + server_.Url("/my issue.pdf") + " ", "", "my issue.pdf", kFinished, &body},
      {ftp.Url("/empty.pdf"), "", "empty.pdf", kFinished, nullptr},
      {ftp.Url("/missing.pdf"), "", "missing.pdf", kNotFound, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Handle handle = engine_.Downloader_Initialize(c.url, folder_.path().string(), c.name, {});
    ASSERT_TRUE(WaitForState(engine_, handle, c.state));
    const fs::path saved = folder_ / c.saved_as;
    EXPECT_EQ(engine_.Downloader_GetFilePath(handle), saved.string());
    if (c.state == kFinished) {
      EXPECT_EQ(ReadFile(saved), c.content ? *c.content : "");
      EXPECT_EQ(engine_.Downloader_GetFileSize(handle), fs::file_size(saved));
    }
    engine_.Downloader_Release(handle, true);
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(saved); }));
  }
}

// A stopped FTP download goes on from the bytes on disk (REST) after a reload.
TEST_F(HttpEngineTest, ResumesFtpFromTheStateFile) {
  TempFolder root;
  const std::string body = RandomBytes(400 * 1024, 19);
  kxw::test::WriteFile(root / "issue.pdf", body);
  std::int64_t part = 0;
  {
    kxw::test::FtpServer slow(root.path(), 20 * 1024);
    Handle handle = engine_.Downloader_Initialize(slow.Url("/issue.pdf"), folder_.path().string(),
                                                  "issue.kxw", {StateFile(), ""});
    ASSERT_TRUE(WaitUntil([&] { return engine_.Downloader_GetDownloadedSize(handle) > 0; }));
    EXPECT_EQ(engine_.Downloader_GetFileSize(handle), static_cast<std::int64_t>(body.size()));
    engine_.Downloader_Stop(handle);
    ASSERT_TRUE(WaitForState(engine_, handle, kStopped));
    engine_.Shutdown();
    part = static_cast<std::int64_t>(fs::file_size(Target()));
  }
  ASSERT_GT(part, 0);
  ASSERT_LT(part, static_cast<std::int64_t>(body.size()));
  // The server comes back, on another port: the state file is pointed at it.
  kxw::test::FtpServer fast(root.path());
  std::string state = ReadFile(StateFile());
  const std::size_t url = state.find("\nurl=") + 5;
  state.replace(url, state.find('\n', url) - url, fast.Url("/issue.pdf"));
  kxw::test::WriteFile(StateFile(), state);
  Engine next;
  next.Startup();
  Handle handle = next.Downloader_Load(StateFile());
  EXPECT_EQ(next.Downloader_GetDownloadedSize(handle), part);
  next.Downloader_Resume(handle);
  ASSERT_TRUE(WaitForState(next, handle, kFinished));
  EXPECT_EQ(ReadFile(Target()), body);
}

TEST_F(HttpEngineTest, RefusesFileNamesThatLeaveTheFolder) {
  server_.AddBody("/issue", "data");
  for (const char* name : {"../escaped", "a/b", "..", "a\\b"}) {
    SCOPED_TRACE(name);
    Handle handle =
        engine_.Downloader_Initialize(server_.Url("/issue"), (folder_ / "sub").string(), name, {});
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
  EXPECT_EQ(next.Downloader_GetDownloadedSize(handle),
            head + static_cast<std::int64_t>(tail.size()));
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
