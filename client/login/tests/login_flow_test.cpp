// The login against stand-ins of the service on 127.0.0.1, offscreen: fail-over across the
// five hosts, the offline mode, retry and cancel, an accepted reply applied, and the login
// through a SOCKS 5 proxy that checks user and password.
#include "client/login/login_flow.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "client/base/required_hooks.h"
#include "client/base/service_state.h"
#include "client/login/login_panel.h"
#include "client/settings/proxy_settings.h"
#include "common/profile.h"
#include "install/client_databases.h"
#include "platform/win/message_box.h"
#include "service/http_server.h"
#include "service/login_routes.h"
#include "tests/fixtures/socks_server.h"
#include "tests/support/message_answerer.h"
#include "tests/support/peak_memory.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace {

namespace fs = std::filesystem;
using kxw::service::Behaviour;
using kxw::test::HttpReply;
using kxw::test::HttpRequest;
using kxw::test::HttpServer;
using kxw::test::RunUntil;

// The main window's set-up before its first login: an install folder, no hosts yet.
harrowen::ClientSetup SetupIn(const std::string& installDir) {
  harrowen::ClientSetup setup;
  setup.InstallDir = installDir;
  // Cleared so that the flow must build the host list itself; the first test checks
  // loginHosts_[4].
  setup.LoginHosts.clear();
  setup.BtBaseCount = 6;
  return setup;
}

// The hooks that a test does not watch: the main window that closes, the settings, the first
// run's location (chosen at once), the cancelled update and the pop-up ad do nothing here.
harrowen::LoginHooks QuietHooks() {
  // Every hook that the flow needs is set, since a flow missing one fails its hook check.
  harrowen::LoginHooks hooks;
  hooks.closeMainWindow = [] {};
  hooks.loadSettings = [] {};
  // done runs before the call returns, so the login goes on as if a location had been picked at
  // once.
  hooks.askLocation = [](const std::string&, std::function<void()> done) {
    done();
    return harrowen::ServiceCall();
  };
  hooks.cancelUpdateDownload = [] {};
  hooks.preparePopupAd = [](const harrowen::PopupAd&) {};
  hooks.showPopupAd = [] {};
  return hooks;
}

class LoginFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tree_ / "System");
    fs::create_directories(data_ / "LongClientStart");
    // CreateDataDb returns an empty string on success; this data.mdb holds the service state that
    // the flow reads and writes.
    ASSERT_EQ(install::CreateDataDb(installDir_ + "/data.mdb"), "");
    // Every server serves the login routes over the same data folder, so a reply file written
    // there is served by all five.
    for (auto& server : servers_) {
      server = std::make_unique<HttpServer>();
      kxw::service::RegisterLoginRoutes(*server, data_.path());
    }
    // Host 1 from the service state, hosts 2 to 5 from the tree's service settings.
    PointHostsAt([this](int i) { return servers_[i - 1]->Url(""); });
  }

  // Host 1 reaches the flow through MainUrl in the service state, and hosts 2 to 5 through
  // LoginHost2..5 in Service.ini. IDName "u1" gives the flow a user id, so the login is not a
  // first run.
  void PointHostsAt(const std::function<std::string(int)>& host) {
    ASSERT_TRUE(harrowen::WriteServiceStateFile(installDir_ + "/data.mdb",
                                                {{"MainUrl", host(1)}, {"IDName", "u1"}}));
    for (int i = 2; i <= 5; ++i)
      ASSERT_TRUE(kxw::WriteProfileString(installDir_ + "/System/Service.ini", "MAIN",
                                          "LoginHost" + std::to_string(i), host(i)));
  }

  // hooks_ and the hooks that the fixture watches.
  harrowen::LoginHooks AllHooks() {
    // Copies hooks_ as it is now, then overrides the watched hooks, so a test cannot replace these
    // five through hooks_.
    harrowen::LoginHooks hooks = hooks_;
    hooks.setUpDownloadCentre = [this](const std::string&, const std::string&) { ++centreSetUps_; };
    hooks.enterPortal = [this] { ++portals_; };
    hooks.showLibrary = [this](bool first) { libraries_.push_back(first); };
    // The spaces let the tests check the query's percent-encoding as "%20".
    hooks.clientId = [] { return std::string("YP001ROOT DISKC 1A"); };
    // Read through the hook, so a test sets proxy_ before the login starts.
    hooks.proxy = [this] { return proxy_; };
    return hooks;
  }
  harrowen::LoginFlow& Flow() {
    // Built lazily, so a test can set hooks_, proxy_ and the service state before the flow reads
    // them.
    if (!flow_) flow_ = std::make_unique<harrowen::LoginFlow>(setup_, AllHooks());
    return *flow_;
  }

  // Counts only requests to the login path, since other routes on the same server are not login
  // attempts.
  std::size_t RequestsOf(int host) const {
    std::size_t count = 0;
    for (const HttpRequest& request : servers_[host - 1]->Requests())
      if (request.Path() == kxw::service::kLoginPath) ++count;
    return count;
  }

  kxw::test::TempFolder tree_;
  kxw::test::TempFolder data_;
  // tree_ must be declared before setup_, whose initialiser reads its path.
  harrowen::ClientSetup setup_ = SetupIn(tree_.path().string());
  // These references alias fields of setup_, so the assertions see the values that the login
  // leaves there; they must be declared after setup_.
  const std::string& installDir_ = setup_.InstallDir;
  // Host i is served by servers_[i - 1].
  std::unique_ptr<HttpServer> servers_[5];
  harrowen::LoginHooks hooks_ = QuietHooks();
  http::Proxy proxy_;
  int centreSetUps_ = 0;
  int portals_ = 0;
  std::vector<bool> libraries_;
  std::string& downloadDir_ = setup_.DownloadDir;
  std::string& loginQuery_ = setup_.LoginQuery;
  std::string& mainUrl_ = setup_.MainUrl;
  std::string& clientId_ = setup_.ClientId;
  std::string& programUpdateUrl_ = setup_.ProgramUpdateUrl;
  std::vector<std::string>& loginHosts_ = setup_.LoginHosts;
  std::vector<std::string>& btBases_ = setup_.BtBases;
  int& btBaseCount_ = setup_.BtBaseCount;
  bool& firstRun_ = setup_.FirstRun;
  // Declared last so that it is destroyed first, before the servers, folders and setup_ that it
  // uses.
  std::unique_ptr<harrowen::LoginFlow> flow_;
};

TEST_F(LoginFlowTest, FailsOverToTheNextHostOneSecondAfterEachFailure) {
  kxw::test::TraceRecorder trace("harrowen.login");
  // Host 1 refuses the connection, host 2 serves an error page, host 3 serves a page whose title
  // is not an integer, and host 4 keeps its default reply, so the fourth attempt enters the
  // portal.
  servers_[0]->SetBehaviour(kxw::service::kLoginPath, Behaviour::kRefused);
  servers_[1]->SetBehaviour(kxw::service::kLoginPath, Behaviour::kErrorPage);
  servers_[2]->AddHandler(kxw::service::kLoginPath, [](const HttpRequest&) {
    return HttpReply{200, "<html><head><title>登录</title></head><body>x</body></html>"};
  });
  harrowen::LoginFlow& flow = Flow();
  flow.StartLogin();
  // The retry timer waits 1000 ms between a failure and the next host.
  EXPECT_EQ(flow.Timer10.interval(), 1000);
  EXPECT_TRUE(flow.View().loginBoxShown);
  EXPECT_TRUE(flow.View().cancelShown);
  EXPECT_EQ(flow.View().status, harrowen::kLoggingInText);
  ASSERT_TRUE(RunUntil([&] { return portals_ == 1; }));
  EXPECT_EQ(flow.attempts(), 4);
  EXPECT_EQ(RequestsOf(1), 1u);
  EXPECT_EQ(RequestsOf(2), 1u);
  EXPECT_EQ(RequestsOf(3), 1u);
  EXPECT_EQ(RequestsOf(4), 1u);
  EXPECT_EQ(RequestsOf(5), 0u);
  EXPECT_FALSE(flow.View().loginBoxShown);
  EXPECT_FALSE(flow.Timer10.isActive());
  EXPECT_EQ(servers_[3]->Requests()[0].Query("UserID"), "u1");
  EXPECT_EQ(servers_[3]->Requests()[0].target,
            std::string(kxw::service::kLoginPath) + "?" + loginQuery_);
  // The client id's spaces arrive as %20. DataID 100 and SoftID 200 are the defaults, because
  // DataID.ini and SoftID.ini do not exist.
  EXPECT_NE(loginQuery_.find("LongID=YP001ROOT%20DISKC%201A&UserID=u1&DataID=100&SoftID=200"),
            std::string::npos);
  // Host 4 sits at index 4 of the host list.
  EXPECT_EQ(loginHosts_[4], servers_[3]->Url(""));
  EXPECT_FALSE(firstRun_);
  EXPECT_EQ(centreSetUps_, 1);
  // Each host that failed is traced with its cause.
  const auto host = [this](int i) { return QString::fromStdString(servers_[i]->Url("")); };
  // Each failure's trace names its cause: the refused connection gives "failed", the error page
  // "HTTP status 500", and the non-integer title "not accepted".
  EXPECT_TRUE(trace.Has({"login host " + host(0), "failed"}));
  EXPECT_TRUE(trace.Has({"login host " + host(1), "HTTP status 500"}));
  EXPECT_TRUE(trace.Has({"login host " + host(2), "not accepted"}));
}

// A host that answers with 1 GiB is cut at the text reply limit and counts as failed.
TEST_F(LoginFlowTest, AHugeReplyIsCutAndTheNextHostAsked) {
  servers_[0]->SetBehaviour(kxw::service::kLoginPath, Behaviour::kHuge);
  // The peak is measured from a reset, so only this login counts.
  kxw::test::ResetPeakMemory();
  const double memoryBefore = kxw::test::PeakMemoryMiB();
  Flow().StartLogin();
  ASSERT_TRUE(RunUntil([&] { return portals_ == 1; }));
  // The cut reply counts as a failure, so host 2 serves the second attempt and the portal follows.
  EXPECT_EQ(Flow().attempts(), 2);
  EXPECT_EQ(RequestsOf(2), 1u);
  // A rise under 256 MiB against a 1 GiB answer shows that the reply was cut and not held whole.
  EXPECT_LT(kxw::test::PeakMemoryMiB() - memoryBefore, 256);
}

TEST_F(LoginFlowTest, FiveFailuresGiveTheOfflinePanelAndRetryKeepsTheEngines) {
  // Every host serves the error page, so the round ends after five attempts.
  for (auto& server : servers_)
    server->SetBehaviour(kxw::service::kLoginPath, Behaviour::kErrorPage);
  harrowen::LoginFlow& flow = Flow();
  // The two callbacks belong to the buttons for proxy settings and exit.
  harrowen::LoginPanel panel(flow, {[] {}, [] {}});  // 代理设置 and 退出 are not pressed
  panel.resize(281, 500);
  panel.show();
  flow.StartLogin();
  // During the login only suiButton1 of these buttons shows; offline mode hides it and shows
  // suiButton2, suiButton5 and suiButton4.
  EXPECT_TRUE(panel.suiButton1->isVisible());
  EXPECT_FALSE(panel.suiButton2->isVisible());
  ASSERT_TRUE(RunUntil([&] { return flow.View().offlineShown; }));
  for (int host = 1; host <= 5; ++host) EXPECT_EQ(RequestsOf(host), 1u) << host;
  EXPECT_EQ(flow.View().status, harrowen::kLoginTimedOutText);
  EXPECT_EQ(flow.View().statusColour, QColor(45, 45, 255));
  // The label shows the status text with each CRLF turned into a line feed.
  EXPECT_EQ(panel.Panel16->text(),  // its two lines
            QString::fromUtf8(harrowen::kLoginTimedOutText).replace("\r\n", "\n"));
  EXPECT_TRUE(panel.Panel18->isVisible());
  EXPECT_FALSE(panel.suiButton1->isVisible());
  for (QPushButton* button : {panel.suiButton2, panel.suiButton5, panel.suiButton4})
    EXPECT_TRUE(button->isVisible());
  // Offline mode shows the library once with `true` and never enters the portal.
  EXPECT_EQ(libraries_, std::vector<bool>{true});
  EXPECT_EQ(portals_, 0);

  // 重试: a new round from the first host, the engines left running.
  servers_[0]->SetBehaviour(kxw::service::kLoginPath, Behaviour::kGood);
  // The retry starts again at host 1. centreSetUps_ staying at 1 shows that the download centre is
  // not set up a second time.
  panel.suiButton2->click();
  EXPECT_FALSE(flow.View().offlineShown);
  ASSERT_TRUE(RunUntil([&] { return portals_ == 1; }));
  EXPECT_EQ(RequestsOf(1), 2u);
  EXPECT_EQ(centreSetUps_, 1);
}

TEST_F(LoginFlowTest, CancellingStopsTheAttemptsAndALateAnswerChangesNothing) {
  // Host 1 answers only after 3 seconds, so the cancel lands while its request is still open.
  servers_[0]->SetSlowDelay(std::chrono::seconds(3));
  servers_[0]->SetBehaviour(kxw::service::kLoginPath, Behaviour::kSlow);
  bool updateCancelled = false;
  hooks_.cancelUpdateDownload = [&] { updateCancelled = true; };
  harrowen::LoginFlow& flow = Flow();
  flow.StartLogin();
  ASSERT_TRUE(RunUntil([&] { return RequestsOf(1) == 1; }));
  // Cancelling calls cancelUpdateDownload, stops the retry timer and shows offline mode with the
  // cancelled text.
  flow.CancelLogin();
  EXPECT_TRUE(updateCancelled);
  EXPECT_FALSE(flow.Timer10.isActive());
  EXPECT_TRUE(flow.View().offlineShown);
  EXPECT_EQ(flow.View().status, harrowen::kLoginCancelledText);
  // Long after the slow answer would have come: still offline, no other host asked.
  bool waited = false;
  // 4.5 seconds is past the 3-second delay, so host 1's late answer has arrived by then and must
  // have been ignored.
  QTimer::singleShot(4500, [&] { waited = true; });
  ASSERT_TRUE(RunUntil([&] { return waited; }));
  EXPECT_EQ(portals_, 0);
  EXPECT_EQ(RequestsOf(2), 0u);
  EXPECT_TRUE(flow.View().offlineShown);
}

TEST_F(LoginFlowTest, AcceptedReplyIsAppliedAndItsDataUpdateComesBeforeThePortal) {
  // The expectations read these fields as parts 2 to 15. The data and program addresses are parts
  // 2 and 3, and "1" is part 4. A4 and A5 are parts 7 and 8, 12 and USER9 parts 10 and 11, 2 and
  // 4000 parts 12 and 13. The 5-second delay is part 14 and the pop-up address part 15. The final
  // CRLF is trimmed before the split.
  kxw::test::WriteFile(
      data_ / kxw::service::kLoginReplyFile,
      "http://127.0.0.1:1/data.zip$$##https://127.0.0.1:1/soft.zip$$##1$$##$$##$$##A4$$##A5$$##"
      "$$##12$$##USER9$$##2$$##4000$$##5$$##http://127.0.0.1:1/pop?640&480&\r\n");
  std::string update;
  std::optional<harrowen::PopupAd> popup;
  bool popupShown = false;
  hooks_.startDataUpdate = [&](const std::string& url) { update = url; };
  hooks_.preparePopupAd = [&](const harrowen::PopupAd& ad) { popup = ad; };
  hooks_.showPopupAd = [&] { popupShown = true; };
  harrowen::LoginFlow& flow = Flow();
  flow.StartLogin();
  // The data update starts before the portal, which it enters only when it ends.
  ASSERT_TRUE(RunUntil([&] { return !update.empty(); }));
  EXPECT_EQ(update, "http://127.0.0.1:1/data.zip");
  EXPECT_EQ(portals_, 0);  // the update enters the portal when it ends
  EXPECT_EQ(programUpdateUrl_, "https://127.0.0.1:1/soft.zip");
  const auto state = harrowen::ReadServiceStateFile(installDir_ + "/data.mdb");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->at("Add4"), "A4");
  EXPECT_EQ(state->at("Add5"), "A5");
  EXPECT_EQ(state->at("MovePos"), "12");
  EXPECT_EQ(state->at("IDName"), "USER9");
  EXPECT_EQ(state->at("FirstBut"), "2");
  EXPECT_EQ(state->at("FirstButTimer"), "4000");
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->width, 640);
  EXPECT_EQ(popup->height, 480);
  // Part 14's 5 seconds become 5000 ms.
  EXPECT_EQ(flow.Timer14.interval(), 5000);
  EXPECT_EQ(kxw::ReadProfileString(installDir_ + "/PopuGGConfig.ini", "MAIN", "TimeUrl", ""),
            "http://127.0.0.1:1/pop?640&480&");
  ASSERT_TRUE(RunUntil([&] { return popupShown; }));
}

TEST_F(LoginFlowTest, FirstRunAsksTheLocationAndAnUnreadableDatabaseEndsTheProgram) {
  // An empty IDName makes this login a first run.
  ASSERT_TRUE(harrowen::WriteServiceStateFile(installDir_ + "/data.mdb", {{"IDName", ""}}));
  std::string location;
  hooks_.askLocation = [&](const std::string& url, std::function<void()> done) {
    location = url;
    done();
    return harrowen::ServiceCall();
  };
  Flow().StartLogin();
  EXPECT_TRUE(firstRun_);
  // With no FirstID.ini and no LocationUrl in Service.ini, the built-in address is asked.
  EXPECT_EQ(location, "http://addr.tessaly.invalid/LongClientStart/getadd.asp");
  ASSERT_TRUE(RunUntil([&] { return portals_ == 1; }));

  // Without data.mdb the service state cannot be read by the next flow.
  fs::remove(installDir_ + "/data.mdb");
  std::vector<std::string> messages;
  // Answers every message box with OK and records its title and text.
  win::test::SetMessageAnswerer([&](const win::Message& message) {
    messages.push_back(message.title + "|" + message.text);
    return win::MessageAnswer::kOk;
  });
  bool closed = false;
  hooks_.closeMainWindow = [&] { closed = true; };
  // Reset so that the new flow takes the new closeMainWindow hook.
  flow_.reset();
  Flow().StartLogin();
  // StartLogin has already shown and answered the box when it returns, so the answerer can be
  // cleared before the checks.
  win::test::SetMessageAnswerer({});
  EXPECT_TRUE(closed);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("提示|抱歉，因兼容性问题本程序不能继续运行", 0), 0u);
  // The program ends without starting the retry timer.
  EXPECT_FALSE(flow_->Timer10.isActive());
}

// A flow without a hook that it needs is not built (its constructor's hooks), or does not pass
// the check once the program's windows are wired (the hooks wired later): the error names the
// hook. Without closeMainWindow, for one, a data.mdb that cannot be read would leave the login
// standing with nothing to do.
TEST_F(LoginFlowTest, AFlowWithoutAHookItNeedsIsNotBuiltOrNotPassed) {
  using Hooks = harrowen::LoginHooks;
  // A `late` hook is removed through flow.Hooks() after construction, so only RequireLateHooks can
  // catch it. Any other hook is removed before the constructor, which must throw.
  struct Case {
    const char* hook;
    std::function<void(Hooks&)> unwire;
    bool late;  // wired after the flow is made
  };
  const Case cases[] = {
      {"closeMainWindow", [](Hooks& h) { h.closeMainWindow = nullptr; }, false},
      {"setUpDownloadCentre", [](Hooks& h) { h.setUpDownloadCentre = nullptr; }, false},
      {"loadSettings", [](Hooks& h) { h.loadSettings = nullptr; }, false},
      {"proxy", [](Hooks& h) { h.proxy = nullptr; }, false},
      {"askLocation", [](Hooks& h) { h.askLocation = nullptr; }, false},
      {"clientId", [](Hooks& h) { h.clientId = nullptr; }, false},
      {"enterPortal", [](Hooks& h) { h.enterPortal = nullptr; }, false},
      {"cancelUpdateDownload", [](Hooks& h) { h.cancelUpdateDownload = nullptr; }, false},
      {"preparePopupAd", [](Hooks& h) { h.preparePopupAd = nullptr; }, true},
      {"showPopupAd", [](Hooks& h) { h.showPopupAd = nullptr; }, true},
      {"showLibrary", [](Hooks& h) { h.showLibrary = nullptr; }, true},
  };
  // Every hook wired: built and passed, as the program wires them.
  ASSERT_NO_THROW(Flow().RequireLateHooks());
  // Each case must throw UnwiredHook naming its hook; reaching ADD_FAILURE means that neither the
  // constructor nor RequireLateHooks threw.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    try {
      Hooks hooks = AllHooks();
      if (!c.late) c.unwire(hooks);
      harrowen::LoginFlow flow(setup_, hooks);
      if (c.late) c.unwire(flow.Hooks());
      flow.RequireLateHooks();
      ADD_FAILURE() << "passed without " << c.hook;
    } catch (const harrowen::UnwiredHook& error) {
      EXPECT_NE(std::string(error.what()).find(std::string("the hook ") + c.hook + " is"),
                std::string::npos)
          << error.what();
    }
  }
}

// The stand-in gives a client without a user id one: the location is asked at the first run
// only, not at the next start nor at 重试.
TEST_F(LoginFlowTest, TheUserIdOfTheFirstLoginEndsTheFirstRun) {
  ASSERT_TRUE(harrowen::WriteServiceStateFile(installDir_ + "/data.mdb", {{"IDName", ""}}));
  int locations = 0;
  hooks_.askLocation = [&](const std::string&, std::function<void()> done) {
    ++locations;
    done();
    return harrowen::ServiceCall();
  };
  Flow().StartLogin();
  ASSERT_TRUE(RunUntil([&] { return portals_ == 1; }));
  EXPECT_EQ(locations, 1);
  const std::string userId =
      harrowen::ReadServiceStateFile(installDir_ + "/data.mdb")->at("IDName");
  EXPECT_FALSE(userId.empty());

  // A second login on the same flow, as the retry button runs it, must not ask the location again.
  Flow().StartLogin();  // as 重试 does
  ASSERT_TRUE(RunUntil([&] { return portals_ == 2; }));
  flow_.reset();  // the next start
  // setup_ outlives flow_, so FirstRun is reset by hand to model a fresh start.
  firstRun_ = false;
  Flow().StartLogin();
  ASSERT_TRUE(RunUntil([&] { return portals_ == 3; }));
  EXPECT_EQ(locations, 1);
  EXPECT_FALSE(firstRun_);
  // The next start sends the stored id as UserID and leaves it unchanged.
  EXPECT_EQ(servers_[0]->Requests().back().Query("UserID"), userId);
  EXPECT_EQ(harrowen::ReadServiceStateFile(installDir_ + "/data.mdb")->at("IDName"), userId);
}

TEST_F(LoginFlowTest, LogsInThroughASocks5ProxyWithUserAndPassword) {
  kxw::test::SocksServer socks(/*requireUser=*/true);
  // The proxy points at the local SOCKS server with its test user and password, and host 1 is
  // reached through it.
  proxy_ = harrowen::HttpClientProxy(3, "127.0.0.1", std::to_string(socks.port()),
                                     kxw::test::kSocksTestUser, kxw::test::kSocksTestPassword);
  Flow().StartLogin();
  ASSERT_TRUE(RunUntil([&] { return portals_ == 1; }));
  EXPECT_EQ(RequestsOf(1), 1u);
}

TEST_F(LoginFlowTest, WrongProxyPasswordGivesTheOfflineModeNotAHang) {
  kxw::test::SocksServer socks(/*requireUser=*/true);
  // With the wrong password the proxy never connects, so no host records a request and the round
  // ends in offline mode with the timed-out text.
  proxy_ = harrowen::HttpClientProxy(3, "127.0.0.1", std::to_string(socks.port()),
                                     kxw::test::kSocksTestUser, "wrong");
  Flow().StartLogin();
  ASSERT_TRUE(RunUntil([&] { return flow_->View().offlineShown; }));
  EXPECT_EQ(flow_->View().status, harrowen::kLoginTimedOutText);
  for (int host = 1; host <= 5; ++host) EXPECT_EQ(RequestsOf(host), 0u);
  EXPECT_EQ(portals_, 0);
}

}  // namespace
