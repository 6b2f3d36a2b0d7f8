// Guide links in a real page offscreen: a click on a ".KXG" link saves the guide whole and
// hands its path over; a click on any other download saves nothing and hands nothing over.
#include "client/portal/guide_links.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/web/url_cache.h"
#include "platform/web/web_view.h"
#include "service/http_server.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::RunUntil;

TEST(GuideLinksTest, NamesOfGuideFiles) {
  const struct {
    const char* name;
    bool guide;
  } cases[] = {
      {"e15.KXG", true},  {"e15.kxg", true},  {"晨报.KxG", true},   {".KXG", false},
      {"e15.KXW", false}, {"e15.KXG.exe", false}, {"a/e15.KXG", false}, {"a\\e15.KXG", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(harrowen::IsGuideFileName(c.name), c.guide) << c.name;
}

TEST(GuideLinksTest, ClickedGuideIsSavedAndHandedOverOtherDownloadsAreRefused) {
  kxw::test::TempFolder folder;
  const std::string guide = "KXWDownFileType##**http://127.0.0.1:1/a.KXW##**##**晨报##**A1";
  kxw::test::HttpServer server;
  server.AddBody("/g/a1.KXG", guide);
  server.AddBody("/g/a1.KXW", "pack");
  server.AddBody("/page.htm",
                 "<html><body><a id=\"guide\" href=\"/g/a1.KXG\">晨报</a>"
                 "<a id=\"other\" href=\"/g/a1.KXW\">pack</a></body></html>",
                 "text/html; charset=utf-8");
  const fs::path saved = folder.path() / "links";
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

  auto click = [&](const char* id) {
    view.page()->runJavaScript(QString("document.getElementById('%1').click();").arg(id));
  };
  auto asked = [&](const std::string& path) {
    for (const auto& request : server.Requests())
      if (request.Path() == path) return true;
    return false;
  };
  click("other");
  ASSERT_TRUE(RunUntil([&] { return asked("/g/a1.KXW"); }));
  click("guide");
  ASSERT_TRUE(RunUntil([&] { return !handedOver.empty(); }));
  ASSERT_EQ(handedOver.size(), 1u);
  EXPECT_EQ(handedOver[0], (saved / "a1.KXG").string());
  EXPECT_EQ(ReadFile(handedOver[0]), guide);
  // The refused download left nothing beside the guide.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(saved)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"a1.KXG"});

  // The same guide again replaces the first copy and is handed over again.
  click("guide");
  ASSERT_TRUE(RunUntil([&] { return handedOver.size() == 2; }));
  EXPECT_EQ(handedOver[1], handedOver[0]);
  EXPECT_EQ(ReadFile(handedOver[1]), guide);
}

}  // namespace
