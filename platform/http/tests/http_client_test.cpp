/*
 * Tests the blocking Client against local HTTP and SOCKS servers started by each test. It checks
 * that bodies travel as bytes and BodyText turns them into UTF-8, and that refused, slow and
 * non-HTTP requests fail without a body. It also covers Abort from a second thread and requests
 * through SOCKS5 and HTTP proxies. Each test builds its own servers and Client, so no state
 * carries over between tests.
 */
#include "platform/http/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "service/http_server.h"
#include "tests/fixtures/socks_server.h"
#include "tests/fixtures/wait_until.h"

namespace {

using kxw::service::Behaviour;
using kxw::test::HttpReply;
using kxw::test::HttpRequest;
using kxw::test::HttpServer;

TEST(HttpClientTest, GetsAndPostsBytesAsTheyAreAndReadsGbkBodies) {
  HttpServer server;
  server.AddBody("/gbk", "\xC4\xE3\xBA\xC3", "text/html");  // 你好 in GBK
  server.AddBody("/utf8", "你好", "text/html; charset=UTF-8");
  server.AddHandler("/echo", [](const HttpRequest& request) {
    return HttpReply{200, request.method + ":" + request.Header("content-type") + ":" +
                              request.body + ":" + request.Header("user-agent")};
  });
  // Redirects are followed by default, so the request to "/moved" ends with the body of "/gbk".
  server.AddRedirect("/moved", server.Url("/gbk"));

  http::Client client;
  const http::Response gbk = client.Get(server.Url("/gbk"));
  ASSERT_TRUE(gbk.Ok()) << gbk.error;
  EXPECT_EQ(gbk.body, "\xC4\xE3\xBA\xC3");
  EXPECT_EQ(http::BodyText(gbk), "你好");
  EXPECT_EQ(http::BodyText(client.Get(server.Url("/utf8"))), "你好");
  EXPECT_EQ(http::BodyText(client.Get(server.Url("/moved"))), "你好");

  // The echo handler joins the method, content type, body and user agent with ":", so the expected
  // string shows that the form body's non-ASCII bytes arrive unconverted and that the default user
  // agent is sent.
  const http::Response posted = client.Post(server.Url("/echo"), std::string("a=1&b=\xC4\xE3"),
                                            "application/x-www-form-urlencoded");
  ASSERT_TRUE(posted.Ok());
  EXPECT_EQ(posted.body, std::string("POST:application/x-www-form-urlencoded:a=1&b=\xC4\xE3:") +
                             "Mozilla/3.0 (compatible; Indy Library)");

  // A 404 is still a whole HTTP answer: transferred is true, and only Ok() rejects it.
  const http::Response missing = client.Get(server.Url("/none"));
  EXPECT_TRUE(missing.transferred);
  EXPECT_EQ(missing.status, 404);
  EXPECT_FALSE(missing.Ok());
}

TEST(HttpClientTest, RefusedSlowAndForeignSchemesFailWithoutABody) {
  HttpServer server;
  server.AddBody("/a", "body", "text/plain");
  http::Client client;
  // The 500 ms total time-out is far below the 20 s slow delay used below, so the slow request
  // fails on time, not on the server.
  client.SetTimeouts(std::chrono::milliseconds(2000), std::chrono::milliseconds(500));

  server.SetBehaviour("/a", Behaviour::kRefused);
  http::Response refused = client.Get(server.Url("/a"));
  EXPECT_FALSE(refused.transferred);
  EXPECT_FALSE(refused.error.empty());

  server.SetSlowDelay(std::chrono::seconds(20));
  server.SetBehaviour("/a", Behaviour::kSlow);
  const http::Response slow = client.Get(server.Url("/a"));
  EXPECT_FALSE(slow.transferred);
  EXPECT_TRUE(slow.body.empty());

  // A 500 page is transferred, and its status is reported as it is.
  server.SetBehaviour("/a", Behaviour::kErrorPage);
  EXPECT_EQ(client.Get(server.Url("/a")).status, 500);

  // Only http and https are enabled, so a file URL fails directly, and a redirect to one fails
  // because redirects are limited to the same two schemes.
  EXPECT_FALSE(client.Get("file:///etc/hostname").transferred);
  server.AddRedirect("/to-file", "file:///etc/hostname");
  EXPECT_FALSE(client.Get(server.Url("/to-file")).Ok());
}

TEST(HttpClientTest, AbortEndsTheRequestInProgressFromAnotherThread) {
  HttpServer server;
  server.AddBody("/a", "body", "text/plain");
  server.SetSlowDelay(std::chrono::seconds(60));
  server.SetBehaviour("/a", Behaviour::kSlow);
  http::Client client;
  // The Get runs on another thread. The test waits until the server has seen the request, so that
  // Abort hits a transfer in progress rather than one not yet started.
  auto result = std::async(std::launch::async, [&] { return client.Get(server.Url("/a")); });
  ASSERT_TRUE(kxw::test::WaitUntil([&] { return !server.Requests().empty(); }));
  client.Abort();
  const http::Response aborted = result.get();
  EXPECT_FALSE(aborted.transferred);
  EXPECT_EQ(aborted.error, "aborted");
  // The abort flag stays set, so Perform fails the next request before any transfer.
  EXPECT_FALSE(client.Get(server.Url("/a")).transferred);  // and every later one
}

TEST(HttpClientTest, GoesThroughASocks5ProxyWithUserAndPassword) {
  HttpServer server;
  server.AddBody("/a", "through", "text/plain");
  kxw::test::SocksServer proxy(/*requireUser=*/true);

  // Both SOCKS5 kinds reach the server with the right user and password. A wrong password or no
  // user at all must fail, because the proxy requires a user.
  struct Case {
    http::Proxy::Kind kind;
    std::string user, password;
    bool reaches;
  } cases[] = {
      {http::Proxy::Kind::kSocks5, kxw::test::kSocksTestUser, kxw::test::kSocksTestPassword, true},
      {http::Proxy::Kind::kSocks5Hostname, kxw::test::kSocksTestUser, kxw::test::kSocksTestPassword,
       true},
      {http::Proxy::Kind::kSocks5, kxw::test::kSocksTestUser, "wrong", false},
      {http::Proxy::Kind::kSocks5, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + "/" + c.password);
    http::Client client;
    client.SetTimeouts(std::chrono::seconds(10), std::chrono::seconds(30));
    client.SetProxy({c.kind, "127.0.0.1", proxy.port(), c.user, c.password});
    const http::Response response = client.Get(server.Url("/a"));
    EXPECT_EQ(response.Ok(), c.reaches) << response.error;
    if (c.reaches) {
      EXPECT_EQ(response.body, "through");
    } else if (!c.password.empty()) {
      // A failed request's error text must not contain the password it was sent with.
      EXPECT_EQ(response.error.find(c.password), std::string::npos);
    }
  }
  // Only the two cases with valid credentials get through, so the target server sees exactly two
  // requests.
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(HttpClientTest, GoesThroughAnHttpProxy) {
  HttpServer target;
  target.AddBody("/a", "direct", "text/plain");
  // Through an HTTP proxy the full URL becomes the request target, so this plain server can record
  // what a proxy would receive.
  HttpServer proxy;  // receives the whole address as the request's target
  http::Client client;
  client.SetProxy({http::Proxy::Kind::kHttp, "127.0.0.1", proxy.port(), "", ""});
  const http::Response response = client.Get(target.Url("/a"));
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].target, target.Url("/a"));
  EXPECT_TRUE(target.Requests().empty());
  // The proxy's own reply counts as transferred whatever its status, and the target never sees the
  // request.
  EXPECT_TRUE(response.transferred);
}

}  // namespace
