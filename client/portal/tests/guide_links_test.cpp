// Guide links in a real page offscreen: the user's click on a ".KXG" link saves the guide whole
// and hands its path over; a click on any other download, and a guide that the page fetches by
// itself (script, hidden frame), save nothing and hand nothing over.
#include "client/portal/guide_links.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/web/url_cache.h"
#include "platform/web/web_view.h"
#include "service/http_server.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"
#include "tests/support/user_click.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::RunUntil;
using kxw::test::UserClick;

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

TEST(GuideLinksTest, ClickedGuideIsSavedAndHandedOverWhatThePagePushesOrOtherDownloadsAreNot) {
  kxw::test::TempFolder folder;
  const std::string guide = "KXWDownFileType##**http://127.0.0.1:1/a.KXW##**##**晨报##**A1";
  kxw::test::HttpServer server;
  for (const char* pushed : {"/g/a1.KXG", "/g/script.KXG", "/g/frame.KXG"})
    server.AddBody(pushed, guide);
  server.AddBody("/g/a1.KXW", "pack");
  // Two links the user may click; a script and a hidden frame that fetch guides by themselves.
  server.AddBody("/page.htm",
                 "<html><body style=\"margin:0\">"
                 "<a id=\"guide\" href=\"/g/a1.KXG\" style=\"position:absolute;left:0;top:0;"
                 "width:200px;height:40px\">晨报</a>"
                 "<a id=\"other\" href=\"/g/a1.KXW\" style=\"position:absolute;left:0;top:100px;"
                 "width:200px;height:40px\">pack</a>"
                 "<iframe style=\"display:none\" src=\"/g/frame.KXG\"></iframe>"
                 "<script>setTimeout(function() { location.href = '/g/script.KXG'; }, 50);</script>"
                 "</body></html>",
                 "text/html; charset=utf-8");
  const fs::path saved = folder.path() / "links";
  kxw::test::TraceRecorder trace("harrowen.portal");
  std::vector<std::string> handedOver;
  harrowen::GuideLinks links(*web::Profile(), saved.string(),
                             [&](const std::string& path) { handedOver.push_back(path); });
  web::WebView view;
  view.resize(400, 300);
  view.show();
  bool complete = false;
  QObject::connect(&view, &web::WebView::documentComplete, [&] { complete = true; });
  view.Navigate(server.Url("/page.htm"));
  ASSERT_TRUE(RunUntil([&] { return complete; }));

  auto asked = [&](const std::string& path) {
    int count = 0;
    for (const auto& request : server.Requests()) count += request.Path() == path;
    return count;
  };
  ASSERT_TRUE(RunUntil([&] { return asked("/g/script.KXG") && asked("/g/frame.KXG"); }));
  // A click that the page's script makes is no click of the user.
  view.page()->runJavaScript("document.getElementById('guide').click();");
  ASSERT_TRUE(RunUntil([&] { return asked("/g/a1.KXG") == 1; }));

  UserClick(view, {100, 120});
  ASSERT_TRUE(RunUntil([&] { return asked("/g/a1.KXW") == 1; }));
  UserClick(view, {100, 20});
  ASSERT_TRUE(RunUntil([&] { return !handedOver.empty(); }));
  // The user's click came last: what came before it has been refused by now.
  ASSERT_EQ(handedOver.size(), 1u);
  EXPECT_EQ(handedOver[0], (saved / "a1.KXG").string());
  EXPECT_EQ(ReadFile(handedOver[0]), guide);
  // The refused downloads left nothing beside the guide.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(saved)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"a1.KXG"});
  // The guides that the page pushed are traced as refused.
  for (const char* pushed : {"/g/script.KXG", "/g/frame.KXG"})
    EXPECT_TRUE(trace.Has({"was refused", pushed})) << pushed;

  // The same guide again replaces the first copy and is handed over again.
  UserClick(view, {100, 20});
  ASSERT_TRUE(RunUntil([&] { return handedOver.size() == 2; }));
  EXPECT_EQ(handedOver[1], handedOver[0]);
  EXPECT_EQ(ReadFile(handedOver[1]), guide);
}

}  // namespace
