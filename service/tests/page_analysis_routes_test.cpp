// The stand-in's page analysis and link sharing, as the web page download control posts them.
#include <gtest/gtest.h>

#include "common/codepage.h"
#include "service/page_analysis_routes.h"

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

TEST(PageAnalysisRoutes, ASharedRecordIsKeptForReadingBack) {
  HttpServer server;
  kxw::service::RegisterPageAnalysisRoutes(server);
  const auto handler = server.HandlerOf(kxw::service::kLinkSharingPath);
  const std::string record =
      "共享链接数据*Q#Z#R*http://h/a.htm#*#http://h#*#晨报*Q#Z#R*"
      "http://h/1.pdf##一版;*Q#Z#R*";
  EXPECT_EQ(handler(Post(kxw::service::kLinkSharingPath, record)).body, "OK");
  HttpRequest read;
  read.method = "GET";
  read.target = kxw::service::kLinkSharingPath;
  EXPECT_EQ(kxw::FromGbk(handler(read).body), record + "\r\n");
}

}  // namespace
