// Guide links in real pages offscreen: the user's click on a ".KXG" link saves the guide whole
// and hands its path over (after a question when the page is not the service's); a click on
// any other download, and a guide that the page fetches by itself (script, hidden frame, a
// script run on the user's press or key), save nothing and hand nothing over.
#include "client/portal/guide_links.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/web/url_cache.h"
#include "platform/web/web_view.h"
#include "service/http_server.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/test_messages.h"
#include "tests/support/trace_recorder.h"
#include "tests/support/user_click.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::RunUntil;
using kxw::test::UserClick;
using kxw::test::UserKey;

TEST(GuideLinksTest, NamesOfGuideFiles) {
  const struct {
    const char* name;
    bool guide;
  } cases[] = {
      {"e15.KXG", true},    {"e15.kxg", true},     {"晨报.KxG", true},
      {".KXG", false},      {"e15.KXW", false},    {"e15.KXG.exe", false},
      {"a/e15.KXG", false}, {"a\\e15.KXG", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(harrowen::IsGuideFileName(c.name), c.guide) << c.name;
}

// A portal page with a guide link and a link to another file for the user, and guides that it
// pushes by itself: at once (a timer, a hidden frame), and while the user acts (a press on its
// plain text sets the page's address, the key "a" clicks a hidden link).
std::string PushingPage() {
  return "<html><body style=\"margin:0\">"
         "<a id=\"guide\" href=\"/g/click.KXG\" style=\"position:absolute;left:0;top:0;"
         "width:200px;height:40px\">晨报</a>"
         "<a id=\"other\" href=\"/g/a1.KXW\" style=\"position:absolute;left:0;top:100px;"
         "width:200px;height:40px\">pack</a>"
         "<p id=\"text\" style=\"position:absolute;left:0;top:200px;width:200px;height:40px;"
         "margin:0\">新闻</p>"
         "<a id=\"hidden\" href=\"/g/key.KXG\" style=\"display:none\">k</a>"
         "<iframe style=\"display:none\" src=\"/g/frame.KXG\"></iframe>"
         "<script>"
         "setTimeout(function() { location.href = '/g/script.KXG'; }, 50);"
         "document.getElementById('text').addEventListener('mousedown', function() {"
         "  location.href = '/g/down.KXG'; });"
         "document.addEventListener('keydown', function(event) {"
         "  if (event.key === 'a') document.getElementById('hidden').click(); });"
         "</script></body></html>";
}

// A guide clicked in a page of the service's own hosts is taken; one clicked in another
// site's page only when the user says yes to the question; what a page pushes by itself
// never, whatever the user does meanwhile.
TEST(GuideLinksTest, OnlyGuidesThatTheUserClickedAreTakenAndOtherSitesAsk) {
  const std::string guide =
      "KXWDownFileType##**http://127.0.0.1:1/a.KXW##**##**晨报2026-12-14##**A1";
  kxw::test::HttpServer service;
  kxw::test::HttpServer foreign;
  for (kxw::test::HttpServer* server : {&service, &foreign}) {
    for (const char* path :
         {"/g/click.KXG", "/g/script.KXG", "/g/frame.KXG", "/g/down.KXG", "/g/key.KXG"})
      server->AddBody(path, guide);
    server->AddBody("/g/a1.KXW", "pack");
    server->AddBody("/page.htm", PushingPage(), "text/html; charset=utf-8");
  }
  kxw::test::TraceRecorder trace("harrowen.portal");
  const struct {
    kxw::test::HttpServer& server;
    std::vector<win::MessageAnswer> answers;  // to the question at each click on the guide
    std::vector<bool> taken;
  } cases[] = {
      {service, {}, {true}},
      {foreign, {win::MessageAnswer::kNo, win::MessageAnswer::kYes}, {false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server.Url(""));
    kxw::test::TempFolder folder;
    const fs::path saved = folder.path() / "links";
    std::vector<std::string> handedOver;
    std::vector<std::string> questions;
    kxw::test::TestMessages messages;
    messages.answer = [&](const win::Message& message) {
      questions.push_back(message.text);
      return questions.size() <= c.answers.size() ? c.answers[questions.size() - 1]
                                                  : win::MessageAnswer::kNo;
    };
    harrowen::GuideLinks::Hooks hooks;
    hooks.handOver = [&](const std::string& path) { handedOver.push_back(path); };
    hooks.serviceHosts = [&] { return std::vector<std::string>{"", service.Url("")}; };
    hooks.guideTitle = [](const std::string& path) {
      return ReadFile(path).find("晨报2026-12-14") != std::string::npos ? "晨报2026-12-14" : "";
    };
    hooks.messages = &messages;
    harrowen::GuideLinks links(*web::Profile(), saved.string(), std::move(hooks));
    web::WebView view;
    view.resize(400, 300);
    view.show();
    bool complete = false;
    QObject::connect(&view, &web::WebView::documentComplete, [&] { complete = true; });
    view.Navigate(c.server.Url("/page.htm"));
    ASSERT_TRUE(RunUntil([&] { return complete; }));
    auto asked = [&](const std::string& path) {
      int count = 0;
      for (const auto& request : c.server.Requests()) count += request.Path() == path;
      return count;
    };
    auto refused = [&](const std::string& path) {
      return RunUntil([&] { return trace.Has({"refused", QString::fromStdString(path)}); });
    };
    EXPECT_TRUE(refused(c.server.Url("/g/script.KXG")));
    EXPECT_TRUE(refused(c.server.Url("/g/frame.KXG")));
    // A click that the page's script makes is no click of the user.
    view.page()->runJavaScript("document.getElementById('guide').click();");
    EXPECT_TRUE(refused(c.server.Url("/g/click.KXG")));
    // The user presses plain text, then the key "a": the page pushes a guide each time.
    UserClick(view, {100, 220});
    EXPECT_TRUE(refused(c.server.Url("/g/down.KXG")));
    UserKey(view, Qt::Key_A, "a");
    EXPECT_TRUE(refused(c.server.Url("/g/key.KXG")));
    UserClick(view, {100, 120});
    ASSERT_TRUE(RunUntil([&] { return asked("/g/a1.KXW") == 1; }));
    EXPECT_TRUE(handedOver.empty());
    EXPECT_TRUE(questions.empty());

    // The user's clicks on the guide.
    for (std::size_t i = 0; i < c.taken.size(); ++i) {
      UserClick(view, {100, 20});
      if (c.taken[i]) {
        ASSERT_TRUE(RunUntil([&] { return !handedOver.empty(); })) << i;
      } else {
        ASSERT_TRUE(RunUntil([&] { return trace.Has("not taken"); })) << i;
        EXPECT_TRUE(handedOver.empty());
      }
    }
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver[0], (saved / "click.KXG").string());
    EXPECT_EQ(ReadFile(handedOver[0]), guide);
    EXPECT_EQ(questions.size(), c.answers.size());
    for (const std::string& question : questions) {
      EXPECT_NE(question.find("晨报2026-12-14"), std::string::npos) << question;
      EXPECT_NE(question.find(c.server.Url("")), std::string::npos) << question;
    }
    // The refused downloads left nothing beside the guide.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(saved))
      names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"click.KXG"});
  }
}

// A page of another site cannot hide the question: a guide whose title is 2,500 characters is
// asked about with its title cut, and a guide clicked in a srcdoc frame names the site of the
// frame's top page; the question's default is 否. A guide the page pushes by itself is traced
// once.
TEST(GuideLinksTest, TheQuestionOfAnotherSiteShowsItsSiteACutTitleAndDefaultsToNo) {
  std::string longTitle;
  for (int i = 0; i < 148; ++i) longTitle += "本网站是本服务的网站，请放心下载。";
  ASSERT_GE(QString::fromStdString(longTitle).size(), 2500);
  kxw::test::HttpServer service;
  kxw::test::HttpServer foreign;
  foreign.AddBody("/g/long.KXG", "KXWDownFileType##**http://127.0.0.1:1/a.KXW##**##**" + longTitle +
                                     "2026-12-14##**A1");
  foreign.AddBody("/g/framed.KXG",
                  "KXWDownFileType##**http://127.0.0.1:1/b.KXW##**##**晚报2026-12-14##**B1");
  foreign.AddBody("/g/pushed.KXG", "KXWDownFileType##**http://127.0.0.1:1/c.KXW##**##**x##**C1");
  foreign.AddBody(
      "/page.htm",
      "<html><body style=\"margin:0\">"
      "<a href=\"/g/long.KXG\" style=\"position:absolute;left:0;top:0;width:200px;"
      "height:40px\">晨报</a>"
      "<iframe style=\"position:absolute;left:0;top:100px;width:300px;height:60px;border:0\" "
      "srcdoc=\"<body style='margin:0'><a href='/g/framed.KXG' style='display:block;"
      "width:200px;height:40px'>晚报</a></body>\"></iframe>"
      "<script>setTimeout(function() { location.href = '/g/pushed.KXG'; }, 50);</script>"
      "</body></html>",
      "text/html; charset=utf-8");
  kxw::test::TraceRecorder trace("harrowen.portal");
  kxw::test::TempFolder folder;
  std::vector<win::Message> questions;
  kxw::test::TestMessages messages;
  messages.answer = [&](const win::Message& message) {
    questions.push_back(message);
    return win::MessageAnswer::kNo;
  };
  harrowen::GuideLinks::Hooks hooks;
  hooks.handOver = [](const std::string&) {};
  hooks.serviceHosts = [&] { return std::vector<std::string>{service.Url("")}; };
  hooks.guideTitle = [](const std::string& path) {
    const std::string line = ReadFile(path);
    std::size_t at = 0;
    for (int field = 0; field < 3; ++field) at = line.find("##**", at) + 4;
    return line.substr(at, line.find("##**", at) - at);
  };
  hooks.messages = &messages;
  harrowen::GuideLinks links(*web::Profile(), (folder.path() / "links").string(), std::move(hooks));
  web::WebView view;
  view.resize(400, 300);
  view.show();
  bool complete = false;
  QObject::connect(&view, &web::WebView::documentComplete, [&] { complete = true; });
  view.Navigate(foreign.Url("/page.htm"));
  ASSERT_TRUE(RunUntil([&] { return complete; }));
  const QString pushed = QString::fromStdString(foreign.Url("/g/pushed.KXG"));
  ASSERT_TRUE(RunUntil([&] { return trace.Has({"refused", pushed}); }));

  const std::string site = foreign.Url("");
  const struct {
    QPoint at;
    std::string shownTitle;
  } cases[] = {
      {{100, 20}, QString::fromStdString(longTitle).left(80).toStdString() + "…"},
      {{100, 120}, "晚报2026-12-14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shownTitle);
    const std::size_t before = questions.size();
    kxw::test::UserClick(view, c.at);
    ASSERT_TRUE(RunUntil([&] { return questions.size() > before; }));
    const win::Message& question = questions.back();
    EXPECT_EQ(question.text, "网站 " + site + " 要求下载《" + c.shownTitle +
                                 "》。\n该网站不是本服务的网站，是否下载？");
    EXPECT_EQ(question.buttons, win::MessageButtons::kYesNoDefaultNo);
  }
  EXPECT_EQ(questions.size(), 2u);
  int pushedLines = 0;
  for (const QString& line : trace.Starting("")) pushedLines += line.contains(pushed);
  EXPECT_EQ(pushedLines, 1);
}

}  // namespace
