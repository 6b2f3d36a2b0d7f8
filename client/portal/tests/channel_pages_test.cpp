// The channel page area against stand-in page hosts on 127.0.0.1, with the real browser
// offscreen: fail-over from host to host, the 刷新 state, tabs and the reload of channel 0.
#include "client/portal/channel_pages.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTabBar>

#include <cstdlib>
#include <memory>
#include <set>

#include "client/portal/browser_events.h"
#include "platform/web/web_view.h"
#include "service/channel_routes.h"
#include "tests/support/run_until.h"
#include "tests/support/trace_recorder.h"

namespace {

using harrowen::ChannelPages;
using kxw::test::HttpServer;
using kxw::test::RunUntil;

// The block that the linePar hook hands out. Requests carry it verbatim after the page's own
// query, joined by ? or & (channel4.htm?t=9&…), so its %20 stays encoded.
constexpr char kBlock[] = "add1=11&add2=22&add3=33&usid=U%201&r1=&r2=&r3=";

// Builds five servers with the channel routes. ChannelPages is given hosts 1 to 4, and the opened
// address's host (server 0 here) comes first, so a page is tried on servers 0, 1, 2, 3, 4 in turn.
class ChannelPagesTest : public ::testing::Test {
 protected:
  ChannelPagesTest() {
    for (auto& server : servers_) {
      server = std::make_unique<HttpServer>();
      kxw::service::RegisterChannelRoutes(*server);
    }
    // Two hooks hand ChannelPages a value (the block and a move position of 0). The other three
    // only count their calls, so tests can check width sets, watcher starts and channel-0 clicks.
    ChannelPages::Hooks hooks;
    hooks.linePar = [this] { return linePar_; };
    hooks.movePos = [] { return 0; };
    hooks.setWindowWidth = [this] { ++widthSets_; };
    hooks.startWatcher = [this] { ++watcherStarts_; };
    hooks.clickChannel0 = [this] { ++channel0Clicks_; };
    pages_ = std::make_unique<ChannelPages>(
        std::array<std::string, 4>{Host(1), Host(2), Host(3), Host(4)}, hooks);
    // The widget is shown at a fixed size, because the refresh button's position and the
    // drawn-page picture are checked against it.
    pages_->resize(600, 400);
    pages_->show();
  }

  std::string Host(int i) const {
    return "http://127.0.0.1:" + std::to_string(servers_[i]->port());
  }
  std::string ChannelUrl(int i, int channel) const {
    return servers_[i]->Url(kxw::service::kChannelPagePrefix + std::to_string(channel) + ".htm");
  }
  // The channel-page requests that server i received.
  std::vector<std::string> PageRequests(int i) const {
    // rfind(…, 0) == 0 is a prefix test. The target keeps the query, so tests can compare the
    // block each host received.
    std::vector<std::string> targets;
    for (const auto& request : servers_[i]->Requests())
      if (request.Path().rfind("/portal/", 0) == 0) targets.push_back(request.target);
    return targets;
  }
  bool Shown() const { return pages_->PageState() == ChannelPages::State::kShown; }
  bool Failed() const { return pages_->PageState() == ChannelPages::State::kFailed; }

  // Index 0 is the address's own server, and indexes 1 to 4 are the hosts passed to ChannelPages.
  std::array<std::unique_ptr<HttpServer>, 5> servers_;
  // The hook reads this on every call, so a test that changes it changes the next request.
  std::string linePar_ = kBlock;
  int widthSets_ = 0, watcherStarts_ = 0, channel0Clicks_ = 0;
  // Declared last, so it is destroyed first, while the servers and counters its hooks capture
  // still exist.
  std::unique_ptr<ChannelPages> pages_;
};

TEST_F(ChannelPagesTest, OwnHostDownThePageComesFromTheNextHost) {
  const std::string address = ChannelUrl(0, 1);
  servers_[0]->Stop();
  // StateText is read before any event runs, so the loading text is set synchronously by
  // OpenChannel.
  pages_->OpenChannel(1, address);
  EXPECT_EQ(pages_->StateText(), harrowen::kChannelLoadingText);
  ASSERT_TRUE(RunUntil([&] { return Shown(); }));
  // The failed address's host still heads the host list after fail-over.
  EXPECT_EQ(pages_->PageHosts()[0], Host(0));
  EXPECT_EQ(pages_->PagePath(), std::string("/portal/channel1.htm?") + kBlock);
  EXPECT_EQ(PageRequests(1), std::vector<std::string>{pages_->PagePath()});
  EXPECT_TRUE(PageRequests(2).empty());
  EXPECT_EQ(watcherStarts_, 0);  // only pages of channel 0 start the watcher
  EXPECT_EQ(widthSets_, 1);
}

TEST_F(ChannelPagesTest, BrowserErrorTextCountsAsAFailedHost) {
  // A 200 answer whose body is the browser's error text. It must fail like an error status does.
  servers_[0]->AddHandler("/portal/channel4.htm", [](const kxw::test::HttpRequest&) {
    return kxw::test::HttpReply{200, "<html><body>无法显示网页。请尝试以下操作：</body></html>",
                                "text/html; charset=utf-8"};
  });
  servers_[1]->SetBehaviour("/portal/channel4.htm", kxw::service::Behaviour::kErrorPage);
  kxw::test::TraceRecorder trace("harrowen.portal");
  pages_->OpenChannel(4, ChannelUrl(0, 4) + "?t=9");
  ASSERT_TRUE(RunUntil([&] { return Shown(); }));
  EXPECT_TRUE(trace.Has({QString::fromStdString(ChannelUrl(0, 4)), "browser's error page"}));
  EXPECT_TRUE(trace.Has({QString::fromStdString(ChannelUrl(1, 4)), "HTTP status 500"}));
  EXPECT_EQ(PageRequests(0).size(), 1u);
  EXPECT_EQ(PageRequests(1).size(), 1u);  // an error status fails too
  // Server 2 serves the page, and its request keeps the address's own query t=9 before the block.
  EXPECT_EQ(PageRequests(2),
            std::vector<std::string>{std::string("/portal/channel4.htm?t=9&") + kBlock});
  EXPECT_NE(pages_->KeptPageHtml().find("频道 4"), std::string::npos);
}

// A host that answers the page as a download, or with no content, gives no page: the next host
// is tried, and the trace says why, as for any failed host.
TEST_F(ChannelPagesTest, ALoadThatEndsWithoutAPageCountsAsAFailedHost) {
  // Served as a download, this gives no page. Server 1's 204 with an empty body gives none either.
  servers_[0]->AddHandler("/portal/channel5.htm", [](const kxw::test::HttpRequest&) {
    return kxw::test::HttpReply{200, "<html><body>频道 5</body></html>",
                                "application/octet-stream"};
  });
  servers_[1]->AddHandler("/portal/channel5.htm", [](const kxw::test::HttpRequest&) {
    return kxw::test::HttpReply{204, "", "text/html"};
  });
  kxw::test::TraceRecorder trace("harrowen.portal");
  pages_->OpenChannel(5, ChannelUrl(0, 5));
  ASSERT_TRUE(RunUntil([&] { return Shown(); }));
  for (int i : {0, 1})
    EXPECT_TRUE(trace.Has({QString::fromStdString(ChannelUrl(i, 5)), harrowen::kNoPageCause})) << i;
  // Only the third host was needed, and the kept HTML is its page.
  EXPECT_EQ(PageRequests(2).size(), 1u);
  EXPECT_NE(pages_->KeptPageHtml().find("频道 5"), std::string::npos);
}

// On the tab pages of channel 0 too; every host answering so gives the 刷新 state.
TEST_F(ChannelPagesTest, TabPagesThatEndWithoutAPageGiveTheRefreshState) {
  // All five servers, server 0 included, answer the tab page as a download, so every host fails.
  for (auto& server : servers_)
    server->AddHandler("/portal/tab2.htm", [](const kxw::test::HttpRequest&) {
      return kxw::test::HttpReply{200, "<html><body>栏目</body></html>",
                                  "application/octet-stream"};
    });
  pages_->OpenTabPage(servers_[0]->Url("/portal/tab2.htm"));
  ASSERT_TRUE(RunUntil([&] { return Failed(); }));
  EXPECT_EQ(pages_->StateText(), harrowen::kChannelFailedText);
  EXPECT_TRUE(pages_->RefreshButton().isVisible());
}

TEST_F(ChannelPagesTest, AllHostsDownGivesTheRefreshStateAndRefreshTriesAgain) {
  const std::string address = ChannelUrl(0, 3);
  // With every server refusing, each host is tried exactly once before the failed state (checked
  // below).
  for (auto& server : servers_) server->SetBehaviour("", kxw::service::Behaviour::kRefused);
  kxw::test::TraceRecorder trace("harrowen.portal");
  pages_->OpenChannel(3, address);
  ASSERT_TRUE(RunUntil([&] { return Failed(); }));
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(trace.Has({QString::fromStdString(ChannelUrl(i, 3)), "failed:"})) << i;
  EXPECT_TRUE(trace.Has({"channel 3 failed on every host", "/portal/channel3.htm"}));
  EXPECT_EQ(pages_->StateText(), harrowen::kChannelFailedText);
  EXPECT_TRUE(pages_->RefreshButton().isVisible());
  // The button is centred across and sits 30 px below the middle. For example, a button 80 px wide
  // in the 600×400 widget gives left = (600 − 80) / 2 = 260, with integer division.
  const QRect button = pages_->RefreshButton().geometry();
  EXPECT_EQ(button.left(), (pages_->width() - button.width()) / 2);
  EXPECT_EQ(button.top(), (pages_->height() - button.height()) / 2 + 30);
  // A screenshot is saved only when this variable names a folder.
  if (const char* keep = std::getenv("KXW_KEEP_SCREENSHOTS"))
    pages_->grab().save(QString(keep) + "/channel_failed.png");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(PageRequests(i).size(), 1u) << i;

  // Only server 3 recovers. Refresh walks the hosts again, and server 3's second request is the
  // one that succeeds.
  servers_[3]->SetBehaviour("", kxw::service::Behaviour::kGood);
  pages_->RefreshButton().click();
  // The button hides at once on the click, before any load finishes.
  EXPECT_FALSE(pages_->RefreshButton().isVisible());
  ASSERT_TRUE(RunUntil([&] { return Shown(); }));
  EXPECT_EQ(PageRequests(3).size(), 2u);
}

TEST_F(ChannelPagesTest, EmptyAddressOnlySetsTheWidth) {
  // An empty address calls only the width hook. The state stays idle and Timer11 does not start.
  pages_->OpenChannel(5, "");
  EXPECT_EQ(widthSets_, 1);
  EXPECT_EQ(pages_->PageState(), ChannelPages::State::kIdle);
  EXPECT_FALSE(pages_->Timer11.isActive());
}

TEST_F(ChannelPagesTest, TabPageOfChannel0KeepsTheChannelAndStartsTheWatcher) {
  std::array<std::pair<std::string, std::string>, 5> tabs;
  // Tab i's address ends in tab<i>.htm on server 0, so index 3 below requests /portal/tab3.htm.
  for (int i = 0; i < 5; ++i)
    tabs[i] = {"栏目" + std::to_string(i + 1),
               servers_[0]->Url(kxw::service::kTabPagePrefix + std::to_string(i) + ".htm")};
  pages_->SetTabPages(tabs);
  pages_->OpenChannel(0, ChannelUrl(0, 0));
  ASSERT_TRUE(RunUntil([&] { return Shown(); }));
  EXPECT_EQ(watcherStarts_, 1);
  EXPECT_TRUE(pages_->Tabs().isVisible());

  // A tab of channel 0 loads its page, keeps channel 0 current and starts the watcher again, which
  // makes two starts.
  pages_->suiPageControl1Change(3);
  ASSERT_TRUE(RunUntil([&] { return Shown() && watcherStarts_ == 2; }));
  EXPECT_EQ(pages_->CurrentChannel(), 0);
  EXPECT_TRUE(pages_->Tabs().isVisible());
  EXPECT_EQ(PageRequests(0).back(), std::string("/portal/tab3.htm?") + kBlock);

  // Index 0 loads nothing itself. It calls the channel-0 click hook.
  pages_->suiPageControl1Change(0);  // the first tab: channel 0's button
  EXPECT_EQ(channel0Clicks_, 1);
  // On channel 0 the reload timer clicks channel 0 again. On any other channel (next test) it does
  // nothing.
  pages_->Timer8Timer();
  EXPECT_EQ(channel0Clicks_, 2);
}

TEST_F(ChannelPagesTest, ReloadTimerLeavesOtherChannels) {
  pages_->OpenChannel(1, ChannelUrl(0, 1));
  ASSERT_TRUE(RunUntil([&] { return Shown(); }));
  pages_->Timer8Timer();
  EXPECT_EQ(channel0Clicks_, 0);
  EXPECT_FALSE(pages_->Tabs().isVisible());
}

// A new block (after an account login) goes with the next channel request.
TEST_F(ChannelPagesTest, NextRequestCarriesTheCurrentBlock) {
  // The new block replaces the fixture's, and its percent-encoded r3 goes out unchanged.
  linePar_ = "add1=1&usid=U&r1=R1&r2=R2&r3=%E8%AF%BB";
  pages_->OpenChannel(1, ChannelUrl(0, 1));
  ASSERT_TRUE(RunUntil([&] { return Shown(); }));
  EXPECT_EQ(PageRequests(0).back(), "/portal/channel1.htm?" + linePar_);
}

}  // namespace

namespace {

// How many distinct colours a picture holds (up to `enough`).
int Colours(const QImage& image, int enough = 8) {
  std::set<QRgb> seen;
  // Samples every second pixel in each direction and stops once `enough` colours are found. A
  // blank grab gives 1.
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      seen.insert(image.pixel(x, y));
      if (int(seen.size()) >= enough) return enough;
    }
  return int(seen.size());
}

// The shown page is drawn: a picture of the page area is not blank.
TEST_F(ChannelPagesTest, ShownPageIsDrawn) {
  pages_->OpenChannel(1, ChannelUrl(0, 1));
  ASSERT_TRUE(RunUntil([&] { return Shown(); }));
  QImage picture;
  // Drawing can trail the Shown state, so the grab is retried for up to 20 s until at least 8
  // colours appear.
  ASSERT_TRUE(RunUntil(
      [&] {
        picture = pages_->Browser().grab().toImage();
        return Colours(picture) >= 8;
      },
      std::chrono::seconds(20)));
  if (const char* keep = std::getenv("KXW_KEEP_SCREENSHOTS"))
    picture.save(QString(keep) + "/channel_page.png");
}

}  // namespace
