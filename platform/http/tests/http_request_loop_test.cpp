/*
 * Tests the asynchronous request loop against a local test server: each case starts requests with
 * Start, gets their answers through Done callbacks that run on the loop's worker thread, and
 * checks what Running reports. The cases cover a request left unanswered holding back no other,
 * cancelling, cutting replies past a body limit, and destroying the loop while requests are still
 * in flight.
 */
#include "platform/http/http_request_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/http_server.h"
#include "tests/fixtures/wait_until.h"

namespace {

using kxw::service::Behaviour;
using kxw::test::HttpServer;

// A plain GET: the second field is false here, while the echo case below sets it to true with a
// body and the server sees "POST".
http::Request Get(const std::string& url) { return http::Request{url, false, {}, {}, {}}; }

// The responses of a loop's requests as its worker hands them over.
struct Answers {
  // Guards got and thread, because the callbacks run on the loop's worker while the test thread
  // reads them.
  std::mutex mutex;
  std::vector<std::pair<int, http::Response>> got;
  // The thread that ran the latest callback, so a test can check that answers do not arrive on the
  // calling thread.
  std::thread::id thread;

  // Returns a callback that records the response under `tag`, so a test can tell which request
  // each answer belongs to.
  http::RequestLoop::Done For(int tag) {
    return [this, tag](http::Response response) {
      std::lock_guard lock(mutex);
      thread = std::this_thread::get_id();
      got.emplace_back(tag, std::move(response));
    };
  }
  size_t Count() {
    std::lock_guard lock(mutex);
    return got.size();
  }
};

// The "/never" reply is delayed by five minutes. The fast GET and the POST must still both arrive,
// and the POST body bytes must come back exactly as sent.
TEST(RequestLoopTest, AnUnansweredRequestHoldsNoOtherBackAndPostsGoAsTheyAre) {
  HttpServer server;
  server.AddBody("/fast", "fast", "text/plain");
  server.AddBody("/never", "late", "text/plain");
  server.AddHandler("/echo", [](const kxw::test::HttpRequest& request) {
    return kxw::test::HttpReply{200, request.method + ":" + request.body, "text/plain"};
  });
  server.SetSlowDelay(std::chrono::minutes(5));
  server.SetBehaviour("/never", Behaviour::kSlow);

  http::RequestLoop loop;
  Answers answers;
  loop.Start(Get(server.Url("/never")), answers.For(0));
  loop.Start(Get(server.Url("/fast")), answers.For(1));
  loop.Start(http::Request{server.Url("/echo"), true, "a=\xC4\xE3", "text/plain", {}},
             answers.For(2));
  // Waits for two answers. The delayed request stays in flight, which is why Running still reports
  // one.
  ASSERT_TRUE(kxw::test::WaitUntil([&] { return answers.Count() == 2; }));
  EXPECT_EQ(loop.Running(), 1);
  // The lock stays held for the loop below. The one request still running never answers during the
  // test, so nothing else takes the lock.
  std::lock_guard lock(answers.mutex);
  EXPECT_NE(answers.thread, std::this_thread::get_id());
  for (const auto& [tag, response] : answers.got) {
    ASSERT_TRUE(response.Ok()) << tag << response.error;
    EXPECT_EQ(response.body, tag == 1 ? "fast" : "POST:a=\xC4\xE3");
  }
}

// Cancel must drop a request that is in flight, never call its callback, and leave the loop
// usable.
TEST(RequestLoopTest, ACancelledRequestNeverAnswersAndItsTransferEnds) {
  HttpServer server;
  server.AddBody("/never", "late", "text/plain");
  server.SetSlowDelay(std::chrono::minutes(5));
  server.SetBehaviour("/never", Behaviour::kSlow);
  http::RequestLoop loop;
  Answers answers;
  const auto id = loop.Start(Get(server.Url("/never")), answers.For(0));
  // Waits until the server has seen the request, so Cancel hits a transfer that has already begun.
  ASSERT_TRUE(kxw::test::WaitUntil([&] { return !server.Requests().empty(); }));
  loop.Cancel(id);
  loop.Cancel(id);   // twice: ignored
  loop.Cancel(999);  // unknown: ignored
  EXPECT_EQ(loop.Running(), 0);
  // The loop still serves: a later request answers, the cancelled one never does.
  server.SetBehaviour("/never", Behaviour::kGood);
  loop.Start(Get(server.Url("/never")), answers.For(1));
  ASSERT_TRUE(kxw::test::WaitUntil([&] { return answers.Count() == 1; }));
  std::lock_guard lock(answers.mutex);
  // Exactly one answer arrived and it carries tag 1, so the cancelled request (tag 0) never
  // answered.
  EXPECT_EQ(answers.got[0].first, 1);
}

// With maxBody at 1 MiB, a 3 MiB reply with a known length fails, as does a 1 GiB reply with no
// length. A reply of exactly 1 MiB passes, so the limit is inclusive.
TEST(RequestLoopTest, RepliesPastTheirLimitAreCutAndFail) {
  HttpServer server;
  server.AddBody("/announced", std::string(3 << 20, 'a'), "text/plain");  // with its length
  server.SetBehaviour("/huge", Behaviour::kHuge);  // 1 GiB, no length announced
  server.AddBody("/fits", std::string(1 << 20, 'f'), "text/plain");

  const struct {
    const char* path;
    bool fits;
  } cases[] = {{"/announced", false}, {"/huge", false}, {"/fits", true}};
  http::RequestLoop loop;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case gets its own promise; get() blocks until the worker hands over that case's
    // response.
    std::promise<http::Response> answer;
    http::Request request = Get(server.Url(c.path));
    request.settings.maxBody = 1 << 20;
    loop.Start(request, [&answer](http::Response response) { answer.set_value(response); });
    const http::Response response = answer.get_future().get();
    EXPECT_EQ(response.Ok(), c.fits) << response.error;
    EXPECT_EQ(response.tooLarge, !c.fits);
    // A reply that is cut delivers an empty body, not the bytes received before the limit.
    EXPECT_EQ(response.body.size(), c.fits ? size_t(1 << 20) : 0u);
    if (!c.fits) {
      EXPECT_EQ(response.error, "reply too large");
    }
  }
  // The blocking client keeps the same limit.
  http::Client client;
  // No maxBody is set here, yet the blocking client still marks the 1 GiB reply as too large.
  const http::Response huge = client.Get(server.Url("/huge"));
  EXPECT_TRUE(huge.tooLarge);
  EXPECT_FALSE(huge.transferred);
}

// Destroying the loop at the end of the inner scope, with three requests in flight, must call none
// of their callbacks.
TEST(RequestLoopTest, EndingTheLoopLeavesRunningRequestsUnanswered) {
  HttpServer server;
  server.AddBody("/never", "late", "text/plain");
  server.SetSlowDelay(std::chrono::minutes(5));
  server.SetBehaviour("/never", Behaviour::kSlow);
  Answers answers;
  {
    http::RequestLoop loop;
    for (int i = 0; i < 3; ++i) loop.Start(Get(server.Url("/never")), answers.For(i));
    // Waits until all three requests reach the server, so the loop is destroyed while they are
    // running.
    ASSERT_TRUE(kxw::test::WaitUntil([&] { return server.Requests().size() == 3; }));
  }
  EXPECT_EQ(answers.Count(), 0u);
}

}  // namespace
