// The ad panel against the stand-in's ad page: the service's page, and the local page when the
// service answers with an error or cannot be reached; the next period tries the service again.
#include "client/portal/ad_panel.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include "platform/web/web_view.h"
#include "service/channel_routes.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace {

using kxw::test::RunUntil;

TEST(AdPanelTest, FallsBackToTheLocalPageAndTriesTheServiceAgain) {
  kxw::test::HttpServer server;
  kxw::service::RegisterChannelRoutes(server);
  kxw::test::TempFolder folder;
  kxw::test::WriteFile(folder / "adlocal.htm", "<html><body>local ad</body></html>");
  const std::string local =
      QUrl::fromLocalFile(QString::fromStdString((folder / "adlocal.htm").string()))
          .toString()
          .toStdString();
  const std::string url = server.Url(kxw::service::kAdPagePath) + "?usid=U1";
  harrowen::AdPanel panel(url, local, 600000);
  EXPECT_EQ(panel.height(), harrowen::kAdPanelHeight);
  std::vector<std::string> loaded;
  QObject::connect(&panel.Browser(), &QWebEngineView::loadFinished, [&](bool ok) {
    if (ok) loaded.push_back(panel.Browser().url().toString().toStdString());
  });
  auto lastLoaded = [&](const std::string& what) {
    return !loaded.empty() && loaded.back() == what;
  };

  const struct {
    kxw::service::Behaviour behaviour;
    std::string shown;
  } cases[] = {
      {kxw::service::Behaviour::kGood, url},
      {kxw::service::Behaviour::kErrorPage, local},
      {kxw::service::Behaviour::kGood, url},
      {kxw::service::Behaviour::kRefused, local},
  };
  bool first = true;
  for (const auto& c : cases) {
    kxw::test::TraceRecorder trace("harrowen.portal");
    server.SetBehaviour(kxw::service::kAdPagePath, c.behaviour);
    loaded.clear();
    if (first) {
      panel.Start();
      first = false;
    } else {
      panel.Timer1Timer();
    }
    ASSERT_TRUE(RunUntil([&] { return lastLoaded(c.shown) && panel.Shown() == c.shown; }))
        << c.shown;
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.Timer1.interval(), 600000);
    // A fall-back is traced with the address and its cause.
    EXPECT_EQ(trace.Has({QString::fromStdString(url), "failed:"}), c.shown == local);
  }
}

// The panel is closed (the program ends) while it still reads the page it loaded: the engine
// answers the read as it frees the page, and nothing of the half-destroyed panel is touched.
TEST(AdPanelTest, ClosedWhileItReadsItsPageEndsCleanly) {
  kxw::test::HttpServer server;
  kxw::service::RegisterChannelRoutes(server);
  for (int run = 0; run < 3; ++run) {
    auto* panel =
        new harrowen::AdPanel(server.Url(kxw::service::kAdPagePath) + "?usid=U1", "", 600000);
    bool closed = false;
    // Connected after the panel's own handler, which has just asked for the page's text.
    QObject::connect(&panel->Browser(), &web::WebView::documentComplete, panel, [&] {
      QTimer::singleShot(0, [&] {
        if (closed) return;
        closed = true;
        delete panel;
      });
    });
    panel->Start();
    ASSERT_TRUE(RunUntil([&] { return closed; }));
  }
}

}  // namespace
