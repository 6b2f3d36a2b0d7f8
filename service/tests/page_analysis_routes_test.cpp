// The stand-in's page analysis and link sharing, as the web page download control posts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/codepage.h"
#include "service/page_analysis_routes.h"
#include "service/service_routes.h"
#include "service/standin_control.h"
#include "service/tests/http_get.h"

namespace {

using kxw::service::HttpRequest;
using kxw::service::HttpServer;

HttpRequest Post(const std::string& path, const std::string& body) {
  HttpRequest request;
  request.method = "POST";
  request.target = path;
  request.body = kxw::ToGbk(body);
  return request;
}

TEST(PageAnalysisRoutes, TheReplyListsThePagesLinksAndTheAddressesInItsText) {
  HttpServer server;
  kxw::service::RegisterPageAnalysisRoutes(server);
  server.AddBody("/news/today/page.htm",
                 "<html><head><meta charset=\"utf-8\"></head><body>"
                 "<a href=\"../p/01.pdf\">第一版</a>"
                 "<A class=x HREF='/p/02.pdf'>\n  第二\n  <b>版</b>\n</A>"
                 "<a href=\"p/03.pdf?a=1&amp;b=2\">三;版</a>"
                 "<a href=\"../p/01.pdf\">again</a><a href=\"javascript:void(0)\">js</a>"
                 "<a name=\"top\">no link</a></body></html>",
                 "text/html");
  const std::string page = server.Url("/news/today/page.htm");
  const std::string record = "*Q#Z#R*" + page + "#*#" + server.Url("") +
                             "#*#晨报*Q#Z#R*要闻\r\n见 http://127.0.0.1:9/p/09.pdf 。*Q#Z#R*";
  const auto reply = server.HandlerOf(kxw::service::kPageAnalysisPath)(
      Post(kxw::service::kPageAnalysisPath, record));
  EXPECT_EQ(reply.status, 200);
  const std::string text = kxw::FromGbk(reply.body);
  const std::string entries = server.Url("/news/p/01.pdf") + "##第一版;" + server.Url("/p/02.pdf") +
                              "##第二 版;" + server.Url("/news/today/p/03.pdf?a=1&b=2") +
                              "##三；版;http://127.0.0.1:9/p/09.pdf##;";
  EXPECT_NE(text.find("#**#" + entries + "#**#"), std::string::npos) << text;
}

HttpRequest Read(const std::string& path) {
  HttpRequest read;
  read.method = "GET";
  read.target = path;
  return read;
}

TEST(PageAnalysisRoutes, ASharedRecordIsKeptForReadingBack) {
  HttpServer server;
  kxw::service::RegisterPageAnalysisRoutes(server);
  const auto handler = server.HandlerOf(kxw::service::kLinkSharingPath);
  const std::string record =
      "共享链接数据*Q#Z#R*http://h/a.htm#*#http://h#*#晨报*Q#Z#R*"
      "http://h/1.pdf##一版;*Q#Z#R*";
  EXPECT_EQ(handler(Post(kxw::service::kLinkSharingPath, record)).body, "OK");
  const auto shared = server.HandlerOf(kxw::service::kSharedRecordsPath);
  EXPECT_EQ(kxw::FromGbk(shared(Read(kxw::service::kSharedRecordsPath)).body), record + "\r\n");
  // The sharing address itself takes posts only: it hands out nothing.
  const auto reply = handler(Read(kxw::service::kLinkSharingPath));
  EXPECT_EQ(reply.status, 405);
  EXPECT_EQ(reply.body.find("http://h/1.pdf"), std::string::npos);
}

// Posts of any size and number keep the store within its bounds: the latest records stay.
TEST(PageAnalysisRoutes, TheSharedStoreKeepsOnlyTheLatestRecords) {
  HttpServer server;
  kxw::service::RegisterPageAnalysisRoutes(server);
  const auto share = server.HandlerOf(kxw::service::kLinkSharingPath);
  const auto shared = server.HandlerOf(kxw::service::kSharedRecordsPath);
  const auto post = [&](const std::string& body) {
    HttpRequest request;
    request.method = "POST";
    request.target = kxw::service::kLinkSharingPath;
    request.body = body;
    return share(request).body;
  };
  for (std::size_t i = 0; i < kxw::service::kMaxSharedRecords + 50; ++i)
    EXPECT_EQ(post("record " + std::to_string(i)), "OK");
  std::string kept = shared(Read(kxw::service::kSharedRecordsPath)).body;
  EXPECT_EQ(kept.rfind("record 50\r\n", 0), 0u);
  EXPECT_TRUE(
      kept.ends_with("record " + std::to_string(kxw::service::kMaxSharedRecords + 49) + "\r\n"));
  EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'),
            static_cast<std::ptrdiff_t>(kxw::service::kMaxSharedRecords));

  // Records of a MiB each, the most a post may carry.
  const std::size_t mib = 1024 * 1024;
  const int posts = static_cast<int>(2 * kxw::service::kMaxSharedBytes / mib);
  for (int i = 0; i < posts; ++i) post(std::string(mib - 8, static_cast<char>('a' + i)));
  kept = shared(Read(kxw::service::kSharedRecordsPath)).body;
  EXPECT_LE(kept.size(), kxw::service::kMaxSharedBytes + 2 * kxw::service::kMaxSharedRecords);
  EXPECT_GE(kept.size(), kxw::service::kMaxSharedBytes - mib);
  EXPECT_EQ(kept[kept.size() - 3], static_cast<char>('a' + posts - 1));
}

// The records are read back only by a control request, which needs the stand-in's secret.
TEST(PageAnalysisRoutes, ReadingTheSharedRecordsNeedsTheSecret) {
  HttpServer server;
  const std::string secret = kxw::service::NewControlSecret();
  kxw::service::RegisterServiceRoutes(server, std::filesystem::temp_directory_path(), secret);
  const std::string record = "共享链接数据*Q#Z#R*http://h/a.htm#*#http://h#*#晨报*Q#Z#R*";
  const std::string body = kxw::ToGbk(record);
  kxw::test::GetOptions post;
  post.post = &body;
  EXPECT_EQ(kxw::test::Get(server.Url(kxw::service::kLinkSharingPath), post).status, 200);
  EXPECT_EQ(kxw::test::Get(server.Url(kxw::service::kLinkSharingPath)).status, 405);
  EXPECT_EQ(kxw::test::Get(server.Url(kxw::service::kSharedRecordsPath)).status, 403);
  EXPECT_EQ(kxw::service::AskStandIn(server.Url(kxw::service::kSharedRecordsPath), "0").status,
            403);
  const auto read = kxw::service::AskStandIn(server.Url(kxw::service::kSharedRecordsPath), secret);
  EXPECT_EQ(read.status, 200);
  EXPECT_EQ(kxw::FromGbk(read.body), record + "\r\n");
}

// Every address the page redirects to must be on this machine as well: a hop elsewhere (here a
// name that the HTTP client itself resolves to 127.0.0.1, so nothing leaves the machine) ends
// the fetch, at the first redirect or a later one; hops on this machine are followed, and the
// page's links are made absolute against the page that answered.
TEST(PageAnalysisRoutes, EveryRedirectOfThePageMustStayOnThisMachine) {
  HttpServer server;
  kxw::service::RegisterPageAnalysisRoutes(server);
  const std::string elsewhere =
      "http://elsewhere.localhost:" + std::to_string(server.port()) + "/hidden/page.htm";
  server.AddBody("/hidden/page.htm", "<html><body><a href=\"secret.pdf\">秘</a></body></html>",
                 "text/html; charset=utf-8");
  server.AddBody("/news/page.htm", "<html><body><a href=\"01.pdf\">一版</a></body></html>",
                 "text/html; charset=utf-8");
  server.AddRedirect("/local.htm", server.Url("/news/page.htm"));
  server.AddRedirect("/twice.htm", "/local.htm", 301);
  server.AddRedirect("/away.htm", elsewhere);
  server.AddRedirect("/later.htm", "/away.htm", 307);
  const struct {
    const char* path;
    std::string links;  // the entries of the reply
  } cases[] = {
      {"/local.htm", server.Url("/news/01.pdf") + "##一版;"},
      {"/twice.htm", server.Url("/news/01.pdf") + "##一版;"},
      {"/away.htm", ""},
      {"/later.htm", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string record =
        "*Q#Z#R*" + server.Url(c.path) + "#*#" + server.Url("") + "#*#晨报*Q#Z#R*要闻*Q#Z#R*";
    const std::string body = kxw::ToGbk(record);
    kxw::test::GetOptions post;
    post.post = &body;
    const auto reply = kxw::test::Get(server.Url(kxw::service::kPageAnalysisPath), post);
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(kxw::FromGbk(reply.body).find("#**#" + c.links + "#**#"), std::string::npos)
        << kxw::FromGbk(reply.body);
  }
  for (const auto& request : server.Requests()) EXPECT_NE(request.Path(), "/hidden/page.htm");
}

// Only an address whose host a URL parser reads as this machine is fetched for the analysis.
TEST(PageAnalysisRoutes, OnlyAddressesOfThisMachineAreFetched) {
  const struct {
    const char* url;
    bool local;
  } cases[] = {
      {"http://127.0.0.1:8080/page.htm", true},
      {"http://localhost/page.htm", true},
      {"HTTP://LocalHost:80/a?b=c", true},
      {"http://localhost:8080@127.0.0.2:8080/page.htm", false},
      {"http://127.0.0.1:8080@example.com/page.htm", false},
      {"http://127.0.0.1.example.com/page.htm", false},
      {"http://localhost.example.com:8080/page.htm", false},
      {"https://127.0.0.1/page.htm", false},
      {"ftp://127.0.0.1/page.htm", false},
      {"http://127.0.0.2/page.htm", false},
      {"127.0.0.1/page.htm", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kxw::service::IsOnThisMachine(c.url), c.local) << c.url;
}

}  // namespace
