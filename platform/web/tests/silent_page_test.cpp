// The web views are silent: what a page asks of the user (alert, confirm, prompt, a file to
// choose, the question before leaving it) opens no window; it is answered at once and traced.
#include "platform/web/silent_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include "platform/web/web_view.h"
#include "service/http_server.h"
#include "tests/fixtures/pump_until.h"
#include "tests/support/trace_recorder.h"
#include "tests/support/user_click.h"

namespace {

using kxw::test::HttpReply;
using kxw::test::HttpRequest;
using kxw::test::HttpServer;
using kxw::test::PumpUntil;

HttpReply Html(const std::string& head, const std::string& body) {
  return HttpReply{
      200,
      "<html><head><meta charset=\"utf-8\">" + head + "</head><body>" + body + "</body></html>",
      "text/html; charset=utf-8"};
}

class SilentPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(&view_, &web::WebView::documentComplete, [this] { ++completed_; });
    view_.resize(400, 300);
    view_.show();
    // Every window that comes on the screen while the test runs is noted and closed, so that
    // a dialog the page opens does not hold the test.
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible() || dialog->testAttribute(Qt::WA_DontShowOnScreen))
          continue;
        const auto* box = qobject_cast<QMessageBox*>(dialog);
        shown_ << dialog->windowTitle() + ": " + (box ? box->text() : QString());
        dialog->reject();
      }
    });
    watch_.start(20);
  }

  bool Load(const std::string& url) {
    const int before = completed_;
    view_.Navigate(url);
    return PumpUntil([&] { return completed_ > before && view_.LocationUrl() == url; });
  }

  kxw::test::TraceRecorder trace_{"kxw.web"};
  HttpServer server_;
  web::WebView view_;
  QTimer watch_;
  QStringList shown_;
  int completed_ = 0;
};

TEST_F(SilentPageTest, ScriptDialogsAreAnsweredWithoutAWindow) {
  // The page shows what its dialogs answered in its title.
  server_.AddHandler("/ask.htm", [](const HttpRequest&) {
    return Html(
        "<script>alert('频道提示');"
        "document.title = [confirm('确定吗'), prompt('姓名', '某人')].join(',');"
        "</script>",
        "<p>问答</p>");
  });
  ASSERT_TRUE(Load(server_.Url("/ask.htm")));
  EXPECT_EQ(view_.Title(), "false,");  // declined, cancelled (null joins as empty)
  EXPECT_EQ(shown_.join('|').toStdString(), "");
  EXPECT_TRUE(trace_.Has({"alert", "频道提示"}));
  EXPECT_TRUE(trace_.Has({"confirmation", "declined", "确定吗"}));
  EXPECT_TRUE(trace_.Has({"prompt", "cancelled", "姓名"}));
}

TEST_F(SilentPageTest, LeavingAPageThatAsksFirstAsksNoOne) {
  server_.AddHandler("/stay.htm", [](const HttpRequest&) {
    return Html(
        "<script>window.onbeforeunload = function (e) {"
        " e.preventDefault(); e.returnValue = '别走'; return '别走'; };</script>",
        "<p style=\"height:200px\">停留</p>");
  });
  server_.AddHandler("/next.htm", [](const HttpRequest&) { return Html("", "<p>下一页</p>"); });
  ASSERT_TRUE(Load(server_.Url("/stay.htm")));
  // The engine asks before leaving only a page that the user has touched.
  kxw::test::UserClick(view_, QPoint(50, 50));
  ASSERT_TRUE(Load(server_.Url("/next.htm"))) << shown_.join('|').toStdString();
  EXPECT_NE(view_.BodyText().find("下一页"), std::string::npos);
  EXPECT_EQ(shown_.join('|').toStdString(), "");
  EXPECT_TRUE(trace_.Has({"leave-page question", "answered yes"}));
}

TEST_F(SilentPageTest, AFileInputChoosesNothing) {
  server_.AddHandler("/file.htm", [](const HttpRequest&) {
    return Html("", "<input type=\"file\" style=\"width:300px;height:100px\">");
  });
  ASSERT_TRUE(Load(server_.Url("/file.htm")));
  kxw::test::UserClick(view_, QPoint(50, 40));
  EXPECT_TRUE(PumpUntil([&] { return trace_.Has("file chooser"); }));
  EXPECT_EQ(shown_.join('|').toStdString(), "");
}

}  // namespace
