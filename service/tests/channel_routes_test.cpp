// The stand-in's portal routes: one server stands for several page hosts, one of which can be
// made to fail; the poll keeps what it receives; the account check knows one account.
#include "service/channel_routes.h"

#include <gtest/gtest.h>

#include <numeric>

#include "common/codepage.h"
#include "service/links_routes.h"
#include "service/portal_routes.h"
#include "service/road_routes.h"
#include "service/service_routes.h"
#include "service/standin_control.h"
#include "service/tests/http_get.h"
#include "tests/support/test_folder.h"

namespace {

const std::string kSecret = kxw::service::NewControlSecret();

// A control request with the secret; its status.
long Control(const kxw::service::HttpServer& server, const std::string& target) {
  return kxw::service::AskStandIn(server.Url(target), kSecret).status;
}

// The status of a request (0 when no answer) and its body; a POST when `postBody` is given.
long Fetch(const std::string& url, std::string* body = nullptr, const char* postBody = nullptr) {
  const std::string post = postBody ? postBody : "";
  const kxw::test::GetReply reply = kxw::test::Get(url, {.post = postBody ? &post : nullptr});
  if (body) *body = reply.body;
  return reply.status;
}

// The switch holds for the channel routes alone and for the whole stand-in, whose portal
// pages (registered before) keep their content.
TEST(ChannelRoutesTest, OnePageHostFailsWhileTheOtherAnswers) {
  struct Case {
    bool wholeStandIn;
    std::string path, title;
  };
  const Case cases[] = {
      {false, "/portal/channel1.htm", "频道 1"},
      {true, "/portal/channel1.htm", "报纸"},
      {true, "/portal/tab2.htm", "推荐报纸"},
      {true, "/portal/channel7.htm", "频道 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    kxw::service::HttpServer server;
    if (c.wholeStandIn)
      kxw::service::RegisterServiceRoutes(server, std::filesystem::temp_directory_path(), kSecret);
    else
      kxw::service::RegisterChannelRoutes(server);
    server.SetControlSecret(kSecret);
    const std::string port = std::to_string(server.port());
    const std::string page = c.path + "?usid=U";
    EXPECT_EQ(Control(server, "/__standin/pagehost?host=127.0.0.1:" + port + "&mode=fail"), 200);
    EXPECT_EQ(Fetch("http://127.0.0.1:" + port + page), 500);
    std::string body;
    EXPECT_EQ(Fetch("http://localhost:" + port + page, &body), 200);
    EXPECT_NE(body.find(c.title), std::string::npos);
    EXPECT_EQ(Control(server, "/__standin/pagehost?host=127.0.0.1:" + port + "&mode=good"), 200);
    EXPECT_EQ(Fetch("http://127.0.0.1:" + port + page), 200);
    EXPECT_EQ(Control(server, "/__standin/pagehost?host=&mode=fail"), 400);
  }
}

TEST(ChannelRoutesTest, PollKeepsBodiesAndAccountCheckKnowsItsAccount) {
  kxw::service::HttpServer server;
  kxw::service::RegisterServiceRoutes(server, std::filesystem::temp_directory_path(), kSecret);
  EXPECT_EQ(Control(server, "/__standin/pollreply?text=R%23%231"), 200);
  std::string reply;
  EXPECT_EQ(Fetch(server.Url(kxw::service::kPopupPollPath), &reply, "a;b;\r\n"), 200);
  EXPECT_EQ(reply, "R##1");
  EXPECT_EQ(kxw::service::AskStandIn(server.Url("/__standin/pollbodies"), kSecret).body,
            "a;b;\r\n\n--\n");

  std::string account;
  Fetch(server.Url(std::string(kxw::service::kAccountCheckPath) + "?id=reader&pas=reading"),
        &account);
  EXPECT_EQ(account, "2011000001#_#TS2011#_#reader");  // the name shown is the account's
  Fetch(server.Url(std::string(kxw::service::kAccountCheckPath) + "?id=reader&pas=x"), &account);
  EXPECT_EQ(account, "NotFindUser");
}

// A flood of posts of a megabyte, none with the secret, to a control request, the poll and the
// links save of ever new users: the stand-in keeps only the latest of each within its bounds.
TEST(ChannelRoutesTest, AFloodOfOpenPostsKeepsTheStandInWithinItsBounds) {
  kxw::service::HttpServer server;
  kxw::service::RegisterServiceRoutes(server, std::filesystem::temp_directory_path(), kSecret);
  constexpr int kPosts = 24;
  auto body = [](int i) { return std::string(1000 * 1000, static_cast<char>('a' + i)); };
  for (int i = 0; i < kPosts; ++i) {
    const std::string post = body(i);
    EXPECT_EQ(Fetch(server.Url("/__standin/pollreply"), nullptr, post.c_str()), 403);
  }
  const auto requests = server.Requests();
  const std::size_t logged = std::accumulate(
      requests.begin(), requests.end(), std::size_t{0},
      [](std::size_t sum, const auto& request) { return sum + request.body.size(); });
  EXPECT_LE(logged, kxw::service::kMaxRecordedBytes);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().body, body(kPosts - 1));  // the latest are kept

  for (int i = 0; i < kPosts / 3; ++i) {
    const std::string post = body(i);
    EXPECT_EQ(Fetch(server.Url(kxw::service::kPopupPollPath), nullptr, post.c_str()), 200);
    const std::string user = "?usid=u" + std::to_string(i);
    EXPECT_EQ(Fetch(server.Url(kxw::service::kLinksSavePath + user), nullptr, post.c_str()), 200);
  }
  const std::string polled =
      kxw::service::AskStandIn(server.Url("/__standin/pollbodies"), kSecret).body;
  EXPECT_LE(polled.size(), kxw::service::kMaxPollBytes + 4 * kxw::service::kMaxPollBodies);
  EXPECT_NE(polled.find(body(kPosts / 3 - 1)), std::string::npos);
  auto listOf = [&](int user) {
    std::string list;
    Fetch(server.Url(std::string(kxw::service::kLinksListPath) + "?usid=u" + std::to_string(user)),
          &list);
    return list;
  };
  EXPECT_NE(listOf(0), body(0));  // the oldest user's list gave way to the latest
  EXPECT_EQ(listOf(kPosts / 3 - 1), body(kPosts / 3 - 1));
}

// The management page, as the account window asks for it after a login, shows the account's
// details; asked for another account it shows none.
TEST(ChannelRoutesTest, AccountPageShowsTheDetailsOfTheAccountLoggedIn) {
  kxw::service::HttpServer server;
  kxw::service::RegisterServiceRoutes(server, std::filesystem::temp_directory_path(), kSecret);
  const std::string query = "?cltd=NotID1&zcm=C1&uid=";
  struct Case {
    std::string uid;
    bool details;
  } const cases[] = {{"reader", true}, {"someone", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uid);
    std::string page;
    const std::string reply = "&id=2011000001#_#TS2011#_#reader";  // its "#" ends the query
    ASSERT_EQ(Fetch(server.Url(kxw::service::kAccountPagePath + query + c.uid + reply), &page),
              200);
    EXPECT_NE(page.find("帐户管理"), std::string::npos) << page;
    for (const char* detail :
         {"帐号：</td><td>reader", "用户名：</td><td>reader", "用户编号：</td><td>2011000001"})
      EXPECT_EQ(page.find(detail) != std::string::npos, c.details) << detail << "\n" << page;
  }
}

// What a channel page shows is its content: never the request's path and query block.
TEST(ChannelRoutesTest, PagesShowContentNotTheRequest) {
  kxw::test::TempFolder data;
  kxw::service::HttpServer server;
  kxw::service::RegisterServiceRoutes(server, data.path());
  const std::string query = "?add1=%B9%E3&usid=NotID1234&r1=R1&r2=&r3=";
  for (const std::string path :
       {"/portal/channel0.htm", "/portal/channel1.htm", "/portal/channel3.htm",
        "/portal/channel4.htm", "/portal/channel7.htm", "/portal/tab0.htm", "/portal/tab4.htm",
        "/portal/help.htm", "/portal/adpanel.htm", "/account/manage.htm",
        kxw::service::kDownloadAdPagePath, kxw::service::kPopupAdPagePath,
        kxw::service::kOfflinePagePath}) {
    SCOPED_TRACE(path);
    std::string page;
    ASSERT_EQ(Fetch(server.Url(path + query), &page), 200);
    EXPECT_EQ(page.find("NotID1234"), std::string::npos) << page;
    EXPECT_EQ(page.find("add1="), std::string::npos) << page;
    EXPECT_NE(page.find("color:#1c3c78\">"), std::string::npos) << page;  // its heading
  }
}

TEST(ChannelRoutesTest, NewspaperChannelLinksTheGuidesOfTheDataFolder) {
  kxw::test::TempFolder data;
  const auto guides = data.path() / kxw::service::kGuideFolder;
  std::filesystem::create_directories(guides);
  const std::string guide = kxw::ToGbk("KXWDownFileType##**http://h/a.KXW##**##**晨报<1>##**A1");
  kxw::test::WriteFile(guides / "a1.KXG", guide);
  kxw::test::WriteFile(guides / "b 2.KXG", "not linked: its name needs encoding");
  kxw::service::HttpServer server;
  kxw::service::RegisterServiceRoutes(server, data.path());
  std::string page;
  ASSERT_EQ(Fetch(server.Url(std::string(kxw::service::kNewspaperChannelPath) + "?usid=U"), &page),
            200);
  EXPECT_NE(page.find("<a href=\"/guides/a1.KXG\">晨报&lt;1&gt;</a>"), std::string::npos) << page;
  EXPECT_EQ(page.find("b 2"), std::string::npos) << page;
  std::string served;
  EXPECT_EQ(Fetch(server.Url("/guides/a1.KXG"), &served), 200);
  EXPECT_EQ(served, guide);
}

}  // namespace
