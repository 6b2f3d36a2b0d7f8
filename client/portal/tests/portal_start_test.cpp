// The portal start-up against the stand-in, offscreen: the channel strip with its buttons and
// picture, the first channel shown in the channel browser, the delayed switch to channel 0.
#include "client/portal/portal_start.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>

#include <set>

#include "client/base/service_addresses.h"
#include "client/base/service_state.h"
#include "client/location/first_run_location.h"
#include "client/portal/ad_panel.h"
#include "client/portal/channel_pages.h"
#include "client/portal/channel_strip.h"
#include "client/portal/popup_poll.h"
#include "client/portal/title_protocol.h"
#include "common/profile.h"
#include "install/client_databases.h"
#include "platform/web/web_view.h"
#include "platform/win/message_box.h"
#include "service/service_routes.h"
#include "service/standin_control.h"
#include "tests/support/message_answerer.h"
#include "tests/support/qt_application.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;

// The number of distinct colours in a part of a picture.
std::size_t Colours(const QImage& image, const QRect& part) {
  std::set<QRgb> seen;
  for (int y = part.top(); y <= part.bottom(); ++y)
    for (int x = part.left(); x <= part.right(); ++x) seen.insert(image.pixel(x, y));
  return seen.size();
}

// The main window's set-up as the portal finds it: no login hosts learnt.
ClientSetup SetupWithClientId(const std::string& clientId) {
  ClientSetup setup;
  setup.ClientId = clientId;
  setup.LoginHosts.clear();
  return setup;
}

class PortalStart : public ::testing::Test {
 protected:
  void SetUp() override {
    kxw::test::Application();
    kxw::service::RegisterServiceRoutes(server_, tree_ / "www", controlSecret_);
    installDir_ = tree_.path().string();
    fs::create_directories(tree_ / "default");
    fs::create_directories(tree_ / "System");
    EXPECT_TRUE(kxw::WriteProfileString(installDir_ + kServiceSettingsFile, kServiceSection,
                                        "LinePageHost",
                                        "127.0.0.1:" + std::to_string(server_.port())));
    ASSERT_EQ(install::CreateDataDb(installDir_ + "/data.mdb"), "");
    ASSERT_EQ(install::CreatePicDataDb(installDir_ + "/PicData.mdb"), "");
    kxw::test::WriteFile(tree_ / "default" / "adpanel.htm",
                         "<html><body style=\"background:#fc8\">ad</body></html>");
    win::test::SetMessageAnswerer([this](const win::Message& message) {
      messages_.push_back(message.text);
      return win::MessageAnswer::kOk;
    });
    ASSERT_TRUE(SelectServerLine(installDir_, 0, 8).ok);  // the stand-in serves every line
  }
  void TearDown() override {
    portal_.reset();
    window_.reset();
    win::test::SetMessageAnswerer({});
  }

  void SetState(const std::vector<std::pair<std::string, std::string>>& values) {
    ASSERT_TRUE(WriteServiceStateFile(installDir_ + "/data.mdb", values));
  }

  void MakePortal(std::vector<std::string> arguments = {}) {
    window_ = std::make_unique<QWidget>();
    window_->resize(281, 556);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    PortalHost host;
    host.window = window_.get();
    host.layout = layout;
    host.dataDb = &dataDb_;
    host.openDataDb = [this] { return dataDb_.Open(installDir_ + "/data.mdb"); };
    host.picDataDb = &picDataDb_;
    host.openPicDataDb = [this] { return picDataDb_.Open(installDir_ + "/PicData.mdb"); };
    host.setupTaskGrid = [this] { ++gridSetUps_; };
    host.checkAccountAtStart = [this](const std::string& query, const std::string& ampQuery,
                                      std::function<void(std::vector<std::string>)> done) {
      accountQueries_ = {query, ampQuery};
      done({"1", "a b", ""});
    };
    host.queueGuide = [this](const std::string& path, int delayMs) {
      queuedGuide_ = path;
      guideDelay_ = delayMs;
    };
    setup_.CommandArguments = std::move(arguments);
    host.runCommand = [this](const std::string& sender) { commands_.push_back(sender); };
    host.rememberHeight = [this] { ++heightsRemembered_; };
    host.setTrayTip = [this](const std::string& tip) { trayTip_ = tip; };
    // Not watched here: the poll's notices, the guides' titles and the new-issue watcher.
    host.showNotice = [](const std::string&, const std::string&, const std::string&) {};
    host.guideTitle = [](const std::string&) { return std::string(); };
    host.startWatcher = [] {};
    portal_ = std::make_unique<Portal>(setup_, host);
    portal_->Enter();
    portal_->Timer4.stop();  // each test starts it itself
    QObject::connect(portal_->CppWebBrowser1, &web::WebView::documentComplete,
                     [this](const QString& url) { pages_.push_back(url.toStdString()); });
    QObject::connect(portal_.get(), &Portal::started, [this] { started_ = true; });
  }

  bool PageShown(const std::string& part) {
    return kxw::test::RunUntil([&] {
      return !pages_.empty() && pages_.back().find(part) != std::string::npos &&
             portal_->Panel13->isVisible();
    });
  }

  kxw::test::TempFolder tree_;
  kxw::service::HttpServer server_;
  const std::string controlSecret_ = kxw::service::NewControlSecret();
  ClientSetup setup_ = SetupWithClientId("C1D2");
  std::string& installDir_ = setup_.InstallDir;
  bool& firstRun_ = setup_.FirstRun;
  db::Connection dataDb_;
  db::Connection picDataDb_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<Portal> portal_;
  std::vector<std::string> messages_, pages_, accountQueries_, commands_;
  std::string queuedGuide_;
  int guideDelay_ = 0, gridSetUps_ = 0, heightsRemembered_ = 0;
  std::string trayTip_;
  bool started_ = false;
};

TEST_F(PortalStart, ShowsTheStripAndTheFirstChannel) {
  SetState({{"IDName", ""}, {"Add2", "广东"}, {"Add3", "广州"}, {"Add6", "电信"}});
  MakePortal({"/tmp/a b.KXG", "x"});
  portal_->Enter();
  window_->show();
  ASSERT_TRUE(PageShown("/portal/channel0.htm"));
  EXPECT_TRUE(started_);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(gridSetUps_, 1);
  EXPECT_EQ(portal_->State().ChannelCount, 5);
  EXPECT_EQ(portal_->State().CurrentChannel, 0);
  EXPECT_EQ(portal_->State().Usid, "NotIDC1D2");
  EXPECT_EQ(trayTip_, "");  // no name known to the service
  EXPECT_EQ(accountQueries_,
            (std::vector<std::string>{"cltd=NotIDC1D2&zcm=C1D2", "&cltd=NotIDC1D2&zcm=C1D2"}));
  const std::string linePar =
      "add1=%B9%E3%B6%AB&add2=%B9%E3%D6%DD&add3=%B5%E7%D0%C5&usid=NotIDC1D2&r1=1&r2=a%20b&r3=";
  EXPECT_EQ(portal_->State().LinePar, linePar);
  EXPECT_EQ(kxw::test::ReadFile(tree_ / "default" / "linepar.dat"), linePar);
  EXPECT_EQ(pages_.back(), server_.Url("/portal/channel0.htm?" + linePar));
  EXPECT_EQ(portal_->CppWebBrowser1->LocationUrl(), pages_.back());
  EXPECT_NE(portal_->CppWebBrowser1->BodyText().find("今日报刊"), std::string::npos);
  EXPECT_EQ(portal_->State().LinksSaveUrl, server_.Url("/portal/savelinks.asp?"));
  EXPECT_EQ(portal_->Panel3->ButtonUrl(2), server_.Url("/portal/links.htm"));
  EXPECT_EQ(portal_->State().AdPanelLocalUrl, "file://" + installDir_ + "/default/adpanel.htm");
  EXPECT_EQ(portal_->State().TabUrls.size(), 5u);
  EXPECT_TRUE(portal_->suiPageControl1->isVisible());
  EXPECT_EQ(queuedGuide_, "/tmp/a b.KXG x");
  EXPECT_EQ(guideDelay_, 12000);
  EXPECT_EQ(window_->width(), 311);

  // The top panel's six command buttons, all enabled once the start-up ran; a click runs the
  // command of the button's name.
  ASSERT_EQ(portal_->TopButtons.size(), 6u);
  for (const auto& [name, button] : portal_->TopButtons) EXPECT_TRUE(button->isEnabled()) << name;
  portal_->TopButtons.at("suiImageButton8")->click();
  portal_->TopButtons.at("suiImageButton1")->click();
  EXPECT_EQ(commands_, (std::vector<std::string>{"suiImageButton8", "suiImageButton1"}));

  // The strip: five buttons where their rows put them, the picture of channel 0.
  ASSERT_EQ(portal_->Panel3->Buttons().size(), 5u);
  EXPECT_EQ(portal_->Panel3->Buttons()[1]->pos(), QPoint(1, 41));
  EXPECT_EQ(portal_->Panel3->Buttons()[1]->toolTip().toStdString(), "报纸");
  EXPECT_FALSE(portal_->Panel3->Image12->pixmap().isNull());

  // Offscreen screenshot: the strip with its five different buttons and the page are drawn.
  const QPoint strip = portal_->Panel3->mapTo(window_.get(), QPoint(0, 0));
  const QRect page(portal_->Panel13->mapTo(window_.get(), QPoint(0, 0)), portal_->Panel13->size());
  QImage shot;
  EXPECT_TRUE(kxw::test::RunUntil([&] {
    shot = window_->grab().toImage();
    return Colours(shot, page) > 8;  // the page's text is drawn, not an empty view
  }));
  EXPECT_GT(Colours(shot, QRect(strip, QSize(35, 41 * 5))), 4u);
  std::set<QRgb> buttonTexts;
  for (int i = 0; i < 5; ++i) {
    const QImage button = shot.copy(QRect(strip + QPoint(1, 41 * i), QSize(33, 32)));
    buttonTexts.insert(
        qHash(QByteArray(reinterpret_cast<const char*>(button.constBits()), button.sizeInBytes())));
  }
  EXPECT_EQ(buttonTexts.size(), 5u);  // each button shows its own picture
  // The ad panel below the page shows its page's text too.
  ASSERT_TRUE(portal_->Panel4 && portal_->Panel4->isVisible());
  const QRect ad(portal_->Panel4->mapTo(window_.get(), QPoint(0, 0)), portal_->Panel4->size());
  EXPECT_TRUE(kxw::test::RunUntil([&] {
    shot = window_->grab().toImage();
    return Colours(shot, ad) > 8;
  }));

  // A click on the strip picture's second cell opens channel 1.
  portal_->Image12MouseDown(20, 50);
  EXPECT_EQ(portal_->State().CurrentChannel, 1);
  ASSERT_TRUE(PageShown("/portal/channel1.htm"));
  EXPECT_FALSE(portal_->suiPageControl1->isVisible());
  portal_->Image12MouseDown(32, 50);  // off the cells
  EXPECT_EQ(portal_->State().CurrentChannel, 1);
}

TEST_F(PortalStart, FirstButOpensItsChannelThenChannelZero) {
  SetState({{"IDName", "u7"}, {"FirstBut", "3"}, {"FirstButTimer", "600000"}});
  MakePortal();
  portal_->Enter();
  ASSERT_TRUE(PageShown("/portal/channel3.htm"));
  EXPECT_EQ(portal_->State().Usid, "u7");
  EXPECT_EQ(trayTip_, "Tessaly ID:u7");
  EXPECT_EQ(heightsRemembered_, 1);
  EXPECT_EQ(portal_->State().CurrentChannel, 3);
  ASSERT_TRUE(portal_->Timer7.isActive());
  EXPECT_EQ(portal_->Timer7.interval(), 600000);
  portal_->Timer7.start(1);  // its time has come
  ASSERT_TRUE(PageShown("/portal/channel0.htm"));
  EXPECT_EQ(portal_->State().CurrentChannel, 0);
  EXPECT_FALSE(portal_->Timer7.isActive());
}

TEST_F(PortalStart, FailedPageOffersRefresh) {
  server_.SetBehaviour("/portal/channel0.htm", kxw::service::Behaviour::kRefused);
  MakePortal();
  portal_->Enter();
  ASSERT_TRUE(kxw::test::RunUntil([&] { return portal_->suiButton3->isVisible(); }));
  EXPECT_FALSE(portal_->Panel13->isVisible());
  server_.SetBehaviour("/portal/channel0.htm", kxw::service::Behaviour::kGood);
  portal_->suiButton3->click();
  ASSERT_TRUE(PageShown("/portal/channel0.htm"));
}

// The channel's own host refuses its page, so the page comes from the next page host (a second
// stand-in); the periodic timers run after the start-up.
TEST_F(PortalStart, ChannelComesFromTheNextPageHostWhenItsOwnFails) {
  kxw::service::HttpServer nextHost;
  kxw::service::RegisterServiceRoutes(nextHost, tree_ / "www");
  const std::string next = "http://127.0.0.1:" + std::to_string(nextHost.port());
  EXPECT_TRUE(kxw::WriteProfileString(installDir_ + kServiceSettingsFile, kServiceSection,
                                      "PageHost2", next));
  server_.SetBehaviour("/portal/channel0.htm", kxw::service::Behaviour::kRefused);
  MakePortal();
  portal_->Enter();
  ASSERT_TRUE(PageShown("/portal/channel0.htm"));
  EXPECT_EQ(pages_.back().rfind(next + "/", 0), 0u) << pages_.back();
  EXPECT_EQ(portal_->Pages->PageState(), ChannelPages::State::kShown);
  ASSERT_TRUE(started_);
  ASSERT_NE(portal_->AdPanel14, nullptr);
  EXPECT_TRUE(portal_->AdPanel14->Timer1.isActive());
  ASSERT_NE(portal_->Poll, nullptr);
  EXPECT_TRUE(portal_->Poll->Timer3.isActive());
  EXPECT_TRUE(portal_->Pages->Timer8.isActive());
  // A "kxwhttp://" title of a page from the fallback host is the service's own.
  ASSERT_NE(portal_->ChannelTitle, nullptr);
  EXPECT_TRUE(portal_->ChannelTitle->isServicePage(next + "/portal/protocol.htm"));
  EXPECT_FALSE(portal_->ChannelTitle->isServicePage("http://127.0.0.1:1/portal/protocol.htm"));
}

// One stand-in stands for two page hosts by the names it is asked through: with the channel's
// own host switched to fail, the page comes from the next page host.
TEST_F(PortalStart, ChannelHostSwitchedToFailOnTheStandInGivesWayToTheNextPageHost) {
  const std::string port = std::to_string(server_.port());
  const std::string next = "http://localhost:" + port;
  EXPECT_TRUE(kxw::WriteProfileString(installDir_ + kServiceSettingsFile, kServiceSection,
                                      "PageHost2", next));
  ASSERT_EQ(
      kxw::service::AskStandIn(
          server_.Url("/__standin/pagehost?host=127.0.0.1:" + port + "&mode=fail"), controlSecret_)
          .status,
      200);
  MakePortal();
  portal_->Enter();
  ASSERT_TRUE(PageShown("/portal/channel0.htm"));
  EXPECT_EQ(pages_.back().rfind(next + "/", 0), 0u) << pages_.back();
  EXPECT_NE(portal_->CppWebBrowser1->BodyText().find("今日报刊"), std::string::npos);
}

TEST_F(PortalStart, FirstRunFillsTheProvinceIntoTheCheckPage) {
  SetState({{"Add2", "内蒙古"}});
  kxw::test::WriteFile(tree_ / "default" / "CheckApi.htm",
                       "<html><body>useradd:useradd</body></html>");
  firstRun_ = true;
  MakePortal();
  portal_->Enter();
  ASSERT_TRUE(kxw::test::RunUntil([&] { return started_; }));
  EXPECT_EQ(portal_->State().AdPanelUrl, "file://" + installDir_ + "/default/CheckApi.htm");
  EXPECT_EQ(kxw::test::ReadFile(tree_ / "default" / "CheckApi.htm"),
            "<html><body>内蒙古:内蒙古</body></html>");
}

TEST_F(PortalStart, NoPicDataEndsTheProgram) {
  fs::remove(tree_ / "PicData.mdb");
  MakePortal();
  window_->show();
  portal_->Enter();
  ASSERT_TRUE(kxw::test::RunUntil([&] { return !window_->isVisible(); }));
  EXPECT_FALSE(started_);
  // The account and download-task buttons wait for a start-up that ran through.
  EXPECT_FALSE(portal_->TopButtons.at("suiImageButton3")->isEnabled());
  EXPECT_TRUE(portal_->TopButtons.at("suiImageButton2")->isEnabled());
  // The user is told why the program ends (the process tests see its failing status).
  EXPECT_EQ(messages_, std::vector<std::string>{kPortalDataUnreadable});
}

TEST(TrayTip, IsCutAtSixtyThreeCharacters) {
  EXPECT_EQ(TrayTipFor("u7"), "Tessaly ID:u7");
  const std::string tip = TrayTipFor(std::string(60, 'x'));
  EXPECT_EQ(tip.size(), 63u);
  EXPECT_EQ(QString::fromStdString(TrayTipFor("读者" + std::string(60, 'x'))).size(), 63);
}

}  // namespace
}  // namespace harrowen
