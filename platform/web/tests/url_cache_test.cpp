// The web view's URL cache against a real page server on 127.0.0.1: a page the engine keeps
// in its cache is fetched fresh after a purge, and the copy hands out the page loaded.
#include "platform/web/url_cache.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <filesystem>

#include "platform/web/web_view.h"
#include "service/http_server.h"
#include "tests/fixtures/pump_until.h"
#include "tests/support/test_folder.h"

namespace {

using kxw::test::PumpUntil;
namespace fs = std::filesystem;
using kxw::test::ReadFile;

TEST(UrlCacheTest, PurgeFetchesFreshAndCopyHandsOutTheLoadedPage) {
  kxw::test::HttpServer server;
  std::atomic<int> visits{0};
  server.AddHandler("/portal/page.htm", [&](const kxw::test::HttpRequest&) {
    return kxw::test::HttpReply{200,
                                "<html><body>visit " + std::to_string(++visits) + "</body></html>",
                                "text/html", "max-age=3600"};
  });
  const std::string url = server.Url("/portal/page.htm?usid=7");
  kxw::test::TempFolder folder;
  const fs::path copy = folder / "page.htm";
  auto copied = [&] {
    return web::Cache().CopyCachedEntries("/PORTAL/", folder.path().string()) &&
           ReadFile(copy).find("visit " + std::to_string(visits.load())) != std::string::npos;
  };

  {
    web::WebView view;
    int loads = 0;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) { loads += ok; });
    view.setUrl(QUrl(QString::fromStdString(url)));
    ASSERT_TRUE(PumpUntil([&] { return loads == 1 && copied(); }));
    EXPECT_EQ(visits, 1);

    view.setUrl(QUrl(QStringLiteral("about:blank")));
    ASSERT_TRUE(PumpUntil([&] { return loads == 2; }));
    view.setUrl(QUrl(QString::fromStdString(url)));  // still fresh in the engine's cache
    ASSERT_TRUE(PumpUntil([&] { return loads == 3; }));
    EXPECT_EQ(visits, 1);

    EXPECT_TRUE(web::Cache().PurgeUrlCache("http://127.0.0.1:" + std::to_string(server.port())));
    fs::remove(copy);
    EXPECT_TRUE(web::Cache().CopyCachedEntries("/portal/", folder.path().string()));
    EXPECT_FALSE(fs::exists(copy));  // the entry went with the purge

    view.setUrl(QUrl(QStringLiteral("about:blank")));
    ASSERT_TRUE(PumpUntil([&] { return loads == 4; }));
    view.setUrl(QUrl(QString::fromStdString(url)));
    ASSERT_TRUE(PumpUntil([&] { return loads == 5 && copied(); }));
    EXPECT_EQ(visits, 2);
    EXPECT_NE(ReadFile(copy).find("visit 2"), std::string::npos);
  }

  // A blank text copies nothing.
  kxw::test::TempFolder other;
  EXPECT_TRUE(web::Cache().CopyCachedEntries("  ", other.path().string()));
  EXPECT_TRUE(fs::is_empty(other.path()));
}

}  // namespace
