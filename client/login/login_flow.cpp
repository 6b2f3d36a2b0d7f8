/*
 * Runs the login. StartLogin shows the login box and animation, reads the start-up files and the
 * service state, sets up the download centre once, and loads the settings. On a first run it waits
 * for a location before FinishSetUp builds the query and the host list. Timer10 then drives one
 * request per tick over the hosts, and a failed or refused reply re-arms the timer for the next
 * host, while an accepted reply is applied or leads to the portal, and running out of hosts enters
 * offline mode. setUpRun_ and AbortRequest keep a late location answer or request from carrying on
 * a run that was restarted or cancelled. view_ holds the panel's state, and viewChanged announces
 * each change.
 */
#include "client/login/login_flow.h"

#include "client/base/required_hooks.h"

#include "client/base/service_state.h"
#include "client/login/login_log.h"
#include "client/login/login_setup.h"
#include "common/exception_text.h"
#include "common/profile.h"
#include "platform/win/message_box.h"
#include "platform/win/user_paths.h"

namespace harrowen {
namespace {

const QColor kLoggingInColour(16, 44, 99);
const QColor kOfflineColour(45, 45, 255);
// Timer6 starts at 300 ms and shortens its interval while it is above the floor; the picture
// counter cycles through kAnimationPictures files.
constexpr int kAnimationStartMs = 300;
constexpr int kAnimationFloorMs = 150;
constexpr int kAnimationPictures = 5;

// Shown when data.mdb cannot be read; the text names the running program's path.
std::string CompatibilityText() {
  return "抱歉，因兼容性问题本程序不能继续运行，请选择 " + win::ProgramPath() +
         " 文件，点击右键，选择“兼容性”标签页，再选择“用兼容模式运行这个程序”，再选择相应的"
         "Windows版本,再在下面选择“以管理员身份运行该程序”,确定后即可正常运行(如果您的操作系统"
         "是精简版的,本软件将不能运行!))";
}

}  // namespace

LoginFlow::LoginFlow(ClientSetup& setup, LoginHooks hooks, QObject* parent)
    : QObject(parent), m_(setup), hooks_(std::move(hooks)) {
  // Only the hooks wired before construction are checked here; the pop-up ad and library hooks are
  // checked later by RequireLateHooks.
  RequireHooks("LoginFlow", {{"closeMainWindow", bool(hooks_.closeMainWindow)},
                             {"setUpDownloadCentre", bool(hooks_.setUpDownloadCentre)},
                             {"loadSettings", bool(hooks_.loadSettings)},
                             {"proxy", bool(hooks_.proxy)},
                             {"askLocation", bool(hooks_.askLocation)},
                             {"clientId", bool(hooks_.clientId)},
                             {"enterPortal", bool(hooks_.enterPortal)},
                             {"cancelUpdateDownload", bool(hooks_.cancelUpdateDownload)}});
  // Timer10 is single-shot at one second and each failure re-arms it, so attempts run one at a
  // time, one second apart.
  Timer10.setSingleShot(true);
  Timer10.setInterval(1000);
  connect(&Timer10, &QTimer::timeout, this, &LoginFlow::Timer10Timer);
  connect(&Timer6, &QTimer::timeout, this, &LoginFlow::Timer6Timer);
  Timer14.setSingleShot(true);
  connect(&Timer14, &QTimer::timeout, this, [this] {
    Timer14.stop();
    hooks_.showPopupAd();
  });
}

// Cancelling both calls here means no answer reaches a flow that has been destroyed.
LoginFlow::~LoginFlow() { AbortRequest(); }

void LoginFlow::RequireLateHooks() const {
  RequireHooks("LoginFlow", {{"preparePopupAd", bool(hooks_.preparePopupAd)},
                             {"showPopupAd", bool(hooks_.showPopupAd)},
                             {"showLibrary", bool(hooks_.showLibrary)}});
}

void LoginFlow::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
  connectTimeout_ = connect;
  totalTimeout_ = total;
}

void LoginFlow::SetStatus(const std::string& text, QColor colour) {
  view_.status = text;
  view_.statusColour = colour;
}

void LoginFlow::StartLogin() {
  // AbortRequest advances setUpRun_, so a location callback still waiting from an earlier run does
  // nothing.
  AbortRequest();
  Timer10.stop();
  // 1. The login box.
  view_.loginBoxShown = true;
  view_.offlineShown = false;
  view_.cancelShown = true;
  SetStatus(kLoggingInText, kLoggingInColour);
  Timer6.start(kAnimationStartMs);
  emit viewChanged();

  // 2. The start-up files.
  const StartupFiles files = ReadStartupFiles(m_.InstallDir);
  // The count is taken before resize pads the list to kMaxBtBases; for example, three bases give a
  // count of 3 in a list of kMaxBtBases entries.
  if (files.hasBtBases) {
    m_.BtBases = files.btBases;
    m_.BtBaseCount = static_cast<int>(files.btBases.size());
    m_.BtBases.resize(kMaxBtBases);
  }

  // 3, 4. The service state.
  const auto state = ReadServiceStateFile(m_.InstallDir + "/data.mdb");
  // Without the service state the login goes no further: the animation stops, the message is shown
  // and the main window closes.
  if (!state) {
    Timer6.stop();
    win::ShowMessage(
        {"提示", CompatibilityText(), win::MessageButtons::kOk, win::MessageIcon::kInformation});
    hooks_.closeMainWindow();
    return;
  }
  const auto column = [&state](const char* name) { return state->at(name); };
  const std::string userId = column("IDName");
  const std::string userAdd = column("Add2");
  const std::string go = column("FirstBut");
  const std::string goTime = column("FirstButTimer");
  m_.MainUrl = column("MainUrl");

  // 5. The download centre, once: a retry keeps its engines running.
  if (!centreSetUp_) {
    centreSetUp_ = true;
    hooks_.setUpDownloadCentre(files.engineText, files.daysWindow);
  }
  // 6. The settings.
  hooks_.loadSettings();
  // 7. The first run's location; the set-up goes on once it is chosen.
  LoginQueryValues values{{}, userId, files.dataId, files.softId, userAdd, go, goTime, files.tgsId};
  // An empty IDName marks the first run. The callback captures the run number of this moment and a
  // copy of values, so it continues only if no StartLogin or CancelLogin has run since.
  if (userId.empty()) {
    m_.FirstRun = true;
    const int setUp = setUpRun_;
    location_ = hooks_.askLocation(files.locationUrl, [this, setUp, values] {
      if (setUp == setUpRun_) FinishSetUp(values);
    });
    return;
  }
  FinishSetUp(std::move(values));
}

void LoginFlow::FinishSetUp(LoginQueryValues values) {
  // 8 - 10. Identifier, query and hosts.
  m_.ClientId = hooks_.clientId();
  // longId is filled only here, because the client identifier is read at this step.
  values.longId = m_.ClientId;
  m_.LoginQuery = BuildLoginQuery(values);
  m_.LoginHosts = LoginHostList(m_.InstallDir, m_.MainUrl);
  // 11. The first attempt.
  Timer10Tag = 0;
  Timer10.start();
}

void LoginFlow::Timer10Timer() {
  Timer10.stop();
  ++Timer10Tag;
  // With kLoginHostCount 5, ticks 1 to 5 try hosts 1 to 5, and the sixth tick shows the time-out
  // text in the current colour and goes offline.
  if (Timer10Tag > kLoginHostCount) {
    SetStatus(kLoginTimedOutText, view_.statusColour);
    EnterOfflineMode();
    return;
  }
  Navigate(LoginRequestUrl(m_.LoginHosts[Timer10Tag], m_.LoginQuery));
}

void LoginFlow::Navigate(const std::string& url) {
  // Each attempt takes fresh service settings with this flow's time-outs and the current proxy;
  // request_ holds only the latest call.
  http::Settings settings = ServiceSettings();
  settings.connectTimeout = connectTimeout_;
  settings.totalTimeout = totalTimeout_;
  settings.proxy = hooks_.proxy();
  request_ = StartServiceRequest(
      http::Request{url, false, {}, {}, settings},
      [this, url](const http::Response& response) { PageArrived(url, response); });
}

void LoginFlow::AbortRequest() {
  ++setUpRun_;
  location_.Cancel();
  request_.Cancel();
}

// An HTTP failure, an unaccepted reply and an exception while reading all re-arm Timer10 for the
// next host. kApply and kPortal end the cycle.
void LoginFlow::PageArrived(const std::string& url, const http::Response& response) {
  try {
    if (!response.Ok()) {
      qCDebug(lcLogin, "the login host %s failed: %s", url.c_str(), FailureCause(response).c_str());
      Timer10.start();  // the next host, one second later
      return;
    }
    std::vector<std::string> parts;
    switch (JudgeLoginPage(ReadLoginPage(http::BodyText(response)), &parts)) {
      case LoginVerdict::kNextHost:
        qCDebug(lcLogin, "the reply of the login host %s was not accepted", url.c_str());
        Timer10.start();
        break;
      case LoginVerdict::kApply:
        ApplyLoginReply(parts);
        break;
      case LoginVerdict::kPortal:
        EnterPortal();
        break;
    }
  } catch (...) {
    qCDebug(lcLogin, "the reply of the login host %s could not be read: %s", url.c_str(),
            kxw::CurrentExceptionText().c_str());
    Timer10.start();
  }
}

void LoginFlow::ApplyLoginReply(const std::vector<std::string>& parts) {
  bool updateStarted = false;
  try {
    // A store that fails is only traced. An exception skips the remaining steps, but the portal is
    // still entered unless a data update started, since that update ends in EnterPortal or
    // EnterOfflineMode itself.
    const LoginReplyPlan plan = PlanLoginReply(parts);
    const std::string data = m_.InstallDir + "/data.mdb";
    for (const auto* values : {&plan.accountValues, &plan.firstChannel})
      if (!values->empty() && !WriteServiceStateFile(data, *values))
        qCDebug(lcLogin, "the login reply's values were not stored in %s", data.c_str());
    // The pop-up ad's address is saved, the ad is prepared, and Timer14 shows it after delayMs.
    if (plan.popup) {
      const std::string config = m_.InstallDir + "/" + kPopupAdConfigFile;
      if (!kxw::WriteProfileString(config, "MAIN", "TimeUrl", plan.popup->url))
        qCDebug(lcLogin, "the pop-up ad's address was not written to %s", config.c_str());
      hooks_.preparePopupAd(*plan.popup);
      Timer14.setInterval(plan.popup->delayMs);
      Timer14.start();
    }
    if (!plan.dataUpdateUrl.empty() && hooks_.startDataUpdate) {
      updateStarted = true;
      hooks_.startDataUpdate(plan.dataUpdateUrl);
    }
    m_.ProgramUpdateUrl = plan.programUpdateUrl;
  } catch (...) {
    qCDebug(lcLogin, "the accepted reply was not applied whole: %s",
            kxw::CurrentExceptionText().c_str());
  }
  if (!updateStarted) EnterPortal();
}

void LoginFlow::EnterPortal() {
  view_.loginBoxShown = false;
  view_.offlineShown = false;
  Timer6.stop();
  emit viewChanged();
  hooks_.enterPortal();
}

void LoginFlow::EnterOfflineMode() {
  // Going offline stops any request and both timers. showLibrary gets true only on the first call,
  // and later calls refresh the library.
  AbortRequest();
  Timer10.stop();
  Timer6.stop();
  view_.loginBoxShown = true;
  view_.cancelShown = false;
  view_.offlineShown = true;
  view_.statusColour = kOfflineColour;
  emit viewChanged();
  hooks_.showLibrary(!offlineLibraryLoaded_);
  offlineLibraryLoaded_ = true;
}

void LoginFlow::CancelLogin() {
  hooks_.cancelUpdateDownload();
  AbortRequest();
  Timer10.stop();
  // The cancelled text keeps the current colour until EnterOfflineMode sets the offline colour.
  SetStatus(kLoginCancelledText, view_.statusColour);
  EnterOfflineMode();
}

void LoginFlow::Timer6Timer() {
  ++animationCounter_;
  emit animationPicture(
      QString::fromStdString(m_.InstallDir + "/ND" + std::to_string(animationCounter_) + ".ico"));
  // The interval drops by 8 ms while it is above 150: 300, 292 and so on down to 156, then 148,
  // where it stays.
  if (Timer6.interval() > kAnimationFloorMs) Timer6.setInterval(Timer6.interval() - 8);
  // The counter is raised before use and reset after it reaches 5, so the pictures run ND1 to ND5.
  if (animationCounter_ >= kAnimationPictures) animationCounter_ = 0;
}

}  // namespace harrowen
