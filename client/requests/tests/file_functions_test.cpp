// The file functions that the poll and other windows share, on real files and a real server.
#include "client/requests/file_functions.h"

#include <gtest/gtest.h>

#include <optional>

#include "client/base/service_addresses.h"
#include "client/requests/channel_address.h"
#include "service/http_server.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace {

using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WriteFile;

TEST(FileFunctionsTest, SizeIsLessOneAndZeroWhenMissing) {
  TempFolder folder;
  EXPECT_EQ(harrowen::GetFileSize((folder / "none").string()), 0);
  WriteFile(folder / "empty", "");
  EXPECT_EQ(harrowen::GetFileSize((folder / "empty").string()), -1);
  WriteFile(folder / "five", "12345");
  EXPECT_EQ(harrowen::GetFileSize((folder / "five").string()), 4);
}

TEST(FileFunctionsTest, ReadTextFileDropsTheRestOfABlockAfterAZeroByte) {
  TempFolder folder;
  EXPECT_EQ(harrowen::ReadTextFile((folder / "none").string()), "");
  std::string bytes(10000, 'a');
  bytes[9998] = '\0';
  bytes += std::string(20, 'b') + std::string(1, '\0') + "cc";
  WriteFile(folder / "file", bytes);
  EXPECT_EQ(harrowen::ReadTextFile((folder / "file").string()),
            std::string(9998, 'a') + std::string(20, 'b'));
}

TEST(FileFunctionsTest, WriteTextFileSaysAndTracesWhenItCannotWrite) {
  TempFolder folder;
  kxw::test::TraceRecorder trace("harrowen.requests");
  EXPECT_TRUE(harrowen::WriteTextFile("block", (folder / "linepar.dat").string()));
  EXPECT_EQ(ReadFile(folder / "linepar.dat"), "block");
  const std::string unwritable = (folder / "none" / "linepar.dat").string();
  EXPECT_FALSE(harrowen::WriteTextFile("block", unwritable));
  EXPECT_TRUE(trace.Has({"cannot be written", QString::fromStdString(unwritable)}));
}

TEST(FileFunctionsTest, LinesAreSentEachWithCrLf) {
  const struct {
    std::string text, body;
  } cases[] = {
      {"", ""},
      {"a;b;", "a;b;\r\n"},
      {"a\r\nb\n", "a\r\nb\r\n"},
      {"a\rb\n\nc", "a\r\nb\r\n\r\nc\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(harrowen::LinesAsBody(c.text), c.body) << c.text;
}

// PostFileForm's answer, once it has come.
bool PostFileForm(const std::string& file, const std::string& address,
                  const std::string& replyFile) {
  std::optional<bool> posted;
  const harrowen::ServiceCall call = harrowen::PostFileForm(
      file, address, replyFile, [&posted](bool ok, const std::string&) { posted = ok; });
  EXPECT_TRUE(kxw::test::RunUntil([&] { return posted.has_value(); }));
  return posted.value_or(false);
}

TEST(FileFunctionsTest, PostFileFormSavesTheReplyOnlyAfterASuccess) {
  kxw::test::HttpServer server;
  server.AddHandler("/post", [](const kxw::test::HttpRequest& request) {
    return kxw::test::HttpReply{200, "got " + request.body};
  });
  TempFolder folder;
  const std::string reply = (folder / "reply.dat").string();
  WriteFile(folder / "log", "r1;r2;");
  EXPECT_TRUE(PostFileForm((folder / "log").string(), server.Url("/post"), reply));
  EXPECT_EQ(ReadFile(reply), "got r1;r2;\r\n");

  // An unreadable file sends nothing and counts as done with an empty reply.
  const size_t requests = server.Requests().size();
  EXPECT_TRUE(PostFileForm((folder / "none").string(), server.Url("/post"), reply));
  EXPECT_EQ(ReadFile(reply), "");
  EXPECT_EQ(server.Requests().size(), requests);

  std::filesystem::remove(reply);
  server.SetBehaviour("/post", kxw::service::Behaviour::kErrorPage);
  EXPECT_FALSE(PostFileForm((folder / "log").string(), server.Url("/post"), reply));
  EXPECT_FALSE(std::filesystem::exists(reply));
}

TEST(ChannelAddressTest, QueryBlockAndHostsOfAPage) {
  const std::array<std::string, 4> fallback = {"http://f2", "http://f3", "http://f4", "http://f5"};
  const struct {
    std::string address, host, path;
  } cases[] = {
      {"http://a.b:81/p/c.htm", "http://a.b:81", "/p/c.htm?add1=x&usid=u"},
      {"http://a.b/c.asp?t=1", "http://a.b", "/c.asp?t=1&add1=x&usid=u"},
      {"HTTP://A.B/c.htm", "http://A.B", "/c.htm?add1=x&usid=u"},
  };
  for (const auto& c : cases) {
    const harrowen::PageTarget target =
        harrowen::PageTargetFor(c.address, "add1=x&usid=u", fallback);
    EXPECT_EQ(target.hosts[0], c.host) << c.address;
    EXPECT_EQ(target.path, c.path) << c.address;
    EXPECT_EQ(target.hosts[4], "http://f5");
  }
}

TEST(ChannelAddressTest, FallbackHostsFromTheServiceSettings) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "System");
  WriteFile(folder / "System" / "Service.ini", "[MAIN]\r\nPageHost3=http://127.0.0.1:9\r\n");
  const auto hosts = harrowen::FallbackPageHosts(folder.path().string());
  EXPECT_EQ(hosts[1], "http://127.0.0.1:9");
  EXPECT_EQ(hosts[0].rfind("http://", 0), 0u);
  EXPECT_NE(hosts[0], hosts[2]);
  EXPECT_EQ(hosts[3], "http://page5.tessaly.invalid");
}

}  // namespace
