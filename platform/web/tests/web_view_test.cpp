// The web view against real page servers on 127.0.0.1: documents read when complete, failed
// loads, the browser's error text, new-window requests for the user's input and the proxy.
#include "platform/web/web_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "service/http_server.h"
#include "tests/fixtures/pump_until.h"
#include "tests/support/trace_recorder.h"
#include "tests/support/user_click.h"

namespace {

using kxw::test::HttpReply;
using kxw::test::HttpRequest;
using kxw::test::HttpServer;
using kxw::test::PumpUntil;

// Wraps the body in a UTF-8 page with a 200 status whose title is always 标题.
HttpReply Html(const std::string& body) {
  return HttpReply{
      200, "<html><head><meta charset=\"utf-8\"><title>标题</title></head>" + body + "</html>",
      "text/html; charset=utf-8"};
}

// Counts the view's documentComplete and navigateError signals, so that each test compares the
// counts before and after an action.
class WebViewTest : public ::testing::Test {
 protected:
  // Navigates and waits for the document; false when none came.
  bool Load(const std::string& url) {
    // Waits for the count to grow rather than for a fixed value, since one view loads several
    // pages in a test.
    const int before = completed_;
    view_.Navigate(url);
    return PumpUntil([&] { return completed_ > before; });
  }
  void SetUp() override {
    QObject::connect(&view_, &web::WebView::documentComplete, [this] { ++completed_; });
    QObject::connect(&view_, &web::WebView::navigateError, [this] { ++errors_; });
  }

  HttpServer server_;
  web::WebView view_;
  int completed_ = 0;
  int errors_ = 0;
};

TEST_F(WebViewTest, DocumentReadWhenComplete) {
  server_.AddHandler(
      "/a.htm", [](const HttpRequest&) { return Html("<body><p>第一行</p><p>2$$##3</p></body>"); });
  ASSERT_TRUE(Load(server_.Url("/a.htm?x=1")));
  EXPECT_EQ(view_.LocationUrl(), server_.Url("/a.htm?x=1"));
  EXPECT_EQ(view_.Title(), "标题");
  EXPECT_NE(view_.BodyText().find("第一行"), std::string::npos);
  EXPECT_NE(view_.BodyText().find("2$$##3"), std::string::npos);
  // rfind at position 0 checks that the body HTML begins with <body>, which makes it the body's
  // outer HTML.
  EXPECT_EQ(view_.BodyHtml().rfind("<body>", 0), 0u);
  EXPECT_FALSE(view_.IsErrorPage());
  EXPECT_EQ(errors_, 0);
}

// A navigation while the previous page still loads (its answer or its picture held back by
// the server) is reported with its own document, as the channel pages navigate on a busy
// machine.
TEST_F(WebViewTest, NavigationWhileAPageStillLoadsIsReportedWithItsDocument) {
  // The server may still answer a late request of the engine after the test's body ends.
  auto release = std::make_shared<std::atomic<bool>>(false);
  // A handler that calls hold keeps its request open on the server's side, polling every 10 ms
  // until release is set.
  auto hold = [release] {
    while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  server_.AddHandler("/held.htm", [hold](const HttpRequest&) {
    hold();
    return Html("<body>第一页</body>");
  });
  server_.AddHandler("/picture.htm", [](const HttpRequest&) {
    return Html("<body><img src=\"/held.png\">第一页</body>");
  });
  server_.AddHandler("/held.png", [hold](const HttpRequest&) {
    hold();
    return HttpReply{404, "", "text/plain"};
  });
  server_.AddHandler("/b.htm", [](const HttpRequest&) { return Html("<body>第二页</body>"); });
  // Tells whether the server has received a request for the path, which shows that the held
  // request is in flight.
  auto asked = [&](const std::string& path) {
    for (const HttpRequest& request : server_.Requests())
      if (request.Path() == path) return true;
    return false;
  };
  // The first case holds the page itself; the second holds only its picture, after the page's HTML
  // has arrived.
  const struct {
    const char* page;
    const char* held;
  } cases[] = {{"/held.htm", "/held.htm"}, {"/picture.htm", "/held.png"}};
  for (const auto& c : cases) {
    *release = false;
    view_.Navigate(server_.Url(c.page));
    // The second navigation comes only once the held request has reached the server, so the first
    // page is still loading.
    const bool holding = PumpUntil([&] { return asked(c.held); });
    // The query carries the case's page, so each case waits for its own address.
    view_.Navigate(server_.Url("/b.htm?" + std::string(c.page)));
    // The held request stays open while the second page loads and is released only afterwards, so
    // the first load cannot finish in between.
    const bool second = PumpUntil([&] {
      return view_.LocationUrl() == server_.Url("/b.htm?" + std::string(c.page)) && !view_.Failed();
    });
    *release = true;
    EXPECT_TRUE(holding) << c.page;
    EXPECT_TRUE(second) << c.page;
    EXPECT_NE(view_.BodyText().find("第二页"), std::string::npos) << c.page;
  }
}

TEST_F(WebViewTest, FailedLoadsAreErrorPages) {
  server_.AddHandler("/e.htm", [](const HttpRequest&) { return Html("<body>ok</body>"); });
  server_.AddHandler("/t.htm", [](const HttpRequest&) {
    return Html("<body>无法显示网页。请尝试以下操作：</body>");
  });
  struct Case {
    kxw::service::Behaviour behaviour;
    const char* path;
    bool failed;
  };
  // Two cases make the server fail the load. The third serves a good page whose body carries the
  // error text, which IsErrorPage counts while Failed and navigateError stay off.
  const Case cases[] = {
      {kxw::service::Behaviour::kErrorPage, "/e.htm", true},
      {kxw::service::Behaviour::kRefused, "/e.htm", true},
      {kxw::service::Behaviour::kGood, "/t.htm", false},  // the error text alone
  };
  for (const Case& c : cases) {
    server_.SetBehaviour(c.path, c.behaviour);
    // Counting from here, a failed load must add exactly one navigateError and a good one none.
    const int errors = errors_;
    ASSERT_TRUE(Load(server_.Url(c.path))) << c.path;
    EXPECT_TRUE(view_.IsErrorPage()) << c.path;
    EXPECT_EQ(view_.Failed(), c.failed) << c.path;
    EXPECT_EQ(errors_ - errors, c.failed ? 1 : 0) << c.path;
  }
  // Restores the handler, and a good load afterwards shows that the error state is not left over.
  server_.SetBehaviour("/e.htm", kxw::service::Behaviour::kGood);
  ASSERT_TRUE(Load(server_.Url("/e.htm")));
  EXPECT_FALSE(view_.IsErrorPage());
}

// A page gets a new window only for the user's press or key, one for each: what a timer or
// the page's script asks for by itself, and a second window of the same press, are refused and
// traced. None is opened: the request is reported.
TEST_F(WebViewTest, NewWindowsOnlyForTheUsersInputOneEach) {
  server_.AddHandler("/n.htm", [](const HttpRequest&) {
    return Html(
        "<body style=\"margin:0\">"
        "<a id=\"l\" href=\"/next.htm?id=5\" target=\"_blank\" style=\"position:absolute;"
        "left:0;top:0;width:200px;height:40px\">x</a>"
        "<p id=\"two\" style=\"position:absolute;left:0;top:100px;width:200px;height:40px;"
        "margin:0\">two</p>"
        "<script>"
        "setTimeout(function() { window.open('/timer.htm'); }, 50);"
        "document.getElementById('two').addEventListener('mousedown', function() {"
        "  window.open('/press1.htm'); window.open('/press2.htm'); });"
        "document.addEventListener('keydown', function() { window.open('/key.htm'); });"
        "</script></body>");
  });
  // Refusals are read from the kxw.web trace, because a refused request emits no signal.
  kxw::test::TraceRecorder trace("kxw.web");
  std::vector<std::string> requested;
  QObject::connect(&view_, &web::WebView::newWindowRequested,
                   [&](const QString& url) { requested.push_back(url.toStdString()); });
  // Shown at a fixed size, so that the clicks at fixed points land on the link and the paragraph.
  view_.resize(400, 300);
  view_.show();
  ASSERT_TRUE(Load(server_.Url("/n.htm")));
  auto refused = [&](const std::string& path) {
    return PumpUntil([&] {
      return trace.Has({"refused", QString::fromStdString(server_.Url(path))});
    });
  };
  // The page's timer opens a window 50 ms after the load with no input, so it is refused.
  EXPECT_TRUE(refused("/timer.htm"));
  // A script run by the program is not the user's input either.
  view_.page()->runJavaScript("window.open('/script.htm')");
  EXPECT_TRUE(refused("/script.htm"));
  EXPECT_TRUE(requested.empty());

  // Lands on the link, which spans the top 40 pixels, giving the first reported window.
  kxw::test::UserClick(view_, {100, 20});
  ASSERT_TRUE(PumpUntil([&] { return requested.size() == 1; }));
  // The press on the paragraph (100 to 140 pixels down) opens two windows; the first takes the
  // press, and the second finds no fresh input and is refused.
  kxw::test::UserClick(view_, {100, 120});
  EXPECT_TRUE(refused("/press2.htm"));
  // A key is new input, so the page's keydown handler gets one window again.
  kxw::test::UserKey(view_, Qt::Key_B, "b");
  ASSERT_TRUE(PumpUntil([&] { return requested.size() == 3; }));
  EXPECT_EQ(requested,
            (std::vector<std::string>{server_.Url("/next.htm?id=5"), server_.Url("/press1.htm"),
                                      server_.Url("/key.htm")}));
  // The view itself never left the page: new windows are only reported.
  EXPECT_EQ(view_.LocationUrl(), server_.Url("/n.htm"));
}

TEST_F(WebViewTest, RequestsGoThroughTheProxy) {
  HttpServer proxy;
  proxy.AddHandler("http://portal.test/p.htm",
                   [](const HttpRequest&) { return Html("<body>through the proxy</body>"); });
  // The address names a host that only the proxy's server answers, so the body shows that the
  // request went through the proxy.
  web::SetProxy({web::Proxy::Kind::kHttp, "127.0.0.1", proxy.port(), "", ""});
  ASSERT_TRUE(Load("http://portal.test/p.htm"));
  EXPECT_NE(view_.BodyText().find("through the proxy"), std::string::npos);
  // The proxy is set for the whole application, so it is cleared for the tests that follow.
  web::SetProxy({});
}

// The page's visibility as its own script sees it.
std::string VisibilityState(web::WebView& view) {
  // runJavaScript answers later; the state is pumped until the callback fills it.
  std::string state;
  view.page()->runJavaScript(
      QStringLiteral("document.visibilityState"),
      [&state](const QVariant& value) { state = value.toString().toStdString(); });
  PumpUntil([&] { return !state.empty(); });
  return state;
}

TEST(WebViewVisibilityTest, PageIsHiddenToTheEngineWhileTheViewHasNoRoomOrIsHidden) {
  HttpServer server;
  server.AddHandler("/a.htm", [](const HttpRequest&) { return Html("<body>页</body>"); });
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetNoConstraint);  // the client's window shrinks to a strip
  auto* caption = new QWidget(&window);
  // A fixed 29-pixel strip above the view, so that a window shrunk to 4 pixels leaves the view no
  // room.
  caption->setFixedHeight(29);
  layout->addWidget(caption);
  auto* view = new web::WebView(&window);
  layout->addWidget(view, 1);
  window.setGeometry(100, 100, 300, 300);
  window.show();
  bool complete = false;
  QObject::connect(view, &web::WebView::documentComplete, [&] { complete = true; });
  view->Navigate(server.Url("/a.htm"));
  ASSERT_TRUE(PumpUntil([&] { return complete; }));

  struct Step {
    const char* what;
    std::function<void()> change;
    const char* state;
  };
  // Each step changes the window's size or a widget's visibility, then waits until the page's own
  // document.visibilityState matches.
  for (const Step& step : {Step{"shown", [] {}, "visible"},
                           Step{"collapsed", [&] { window.resize(300, 4); }, "hidden"},
                           Step{"restored", [&] { window.resize(300, 300); }, "visible"},
                           Step{"view hidden", [&] { view->hide(); }, "hidden"},
                           Step{"view shown", [&] { view->show(); }, "visible"},
                           Step{"window hidden", [&] { window.hide(); }, "hidden"}}) {
    SCOPED_TRACE(step.what);
    step.change();
    // The view passes visibility on to the engine from a zero-time timer after the event, so the
    // state is polled rather than read at once.
    EXPECT_TRUE(PumpUntil([&] { return VisibilityState(*view) == step.state; }));
  }
}

}  // namespace
