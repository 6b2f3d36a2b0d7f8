// The login to the service: the set-up (start-up files, service state, download centre,
// settings, first-run location, client identifier, query, hosts), one attempt per tick of
// Timer10 over up to five hosts one second apart, the accept test of each reply, applying an
// accepted reply, the portal or the offline mode, and the login panel's state.
//
// Main thread only. Each attempt's request runs beside the event loop (service_requests.h)
// with the settings' proxy and the text reply limit; its answer comes back to the main thread
// as a queued call. Cancelling ends the request in progress and stops Timer10, so that a late
// answer changes nothing. The set-up and hooks belong to the main window and outlive the
// flow.
#pragma once

#include <QColor>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/base/client_setup.h"
#include "client/login/login_reply.h"
#include "client/login/login_setup.h"
#include "client/requests/service_requests.h"
#include "platform/http/http_client.h"

namespace harrowen {

inline constexpr char kLoggingInText[] = "正在登录...";
inline constexpr char kLoginTimedOutText[] =
    "抱歉，连接服务器超时，登录失败。\r\n请检查在杀毒软件中是否允许本程序连接网络!";
inline constexpr char kLoginCancelledText[] = "您已经取消登录，登录失败！";
inline constexpr int kLoginHostCount = 5;

// What the login asks of the rest of the program. Every hook is required (RequireHooks) but
// startDataUpdate; those wired after the flow is made (the pop-up ad's and the library's) are
// checked by RequireLateHooks once the program's windows are wired.
struct LoginHooks {
  // data.mdb cannot be read: the message has been shown; the main window closes.
  std::function<void()> closeMainWindow;
  // The download centre's set-up (its placeholder window, then its start with the engine
  // text and the days window). Called by the first set-up only: a retry keeps the engines.
  std::function<void(const std::string& engineText, const std::string& daysWindow)>
      setUpDownloadCentre;
  std::function<void()> loadSettings;
  // The proxy of the login request (the settings' proxy of the HTTP clients).
  std::function<http::Proxy()> proxy;
  // First run: starts the location request (with the location address) whose answer opens
  // the location dialog; `done` once the location is chosen (the set-up goes on from there).
  // The flow ends the request when the login is cancelled or started again.
  std::function<ServiceCall(const std::string& locationUrl, std::function<void()> done)>
      askLocation;
  std::function<std::string()> clientId;
  // Starts the data update with its archive address; the update ends in EnterPortal or
  // EnterOfflineMode. Without it the portal starts at once.
  std::function<void(const std::string& url)> startDataUpdate;
  // The portal start-up (Timer4).
  std::function<void()> enterPortal;
  // 取消登录: the update download is cancelled.
  std::function<void()> cancelUpdateDownload;
  // Wired after the flow is made. The pop-up ad window made ready (its ad control and size)
  // and, after its delay, shown.
  std::function<void(const PopupAd& popup)> preparePopupAd;
  std::function<void()> showPopupAd;
  // The offline panel's library: loaded the first time, refreshed later.
  std::function<void(bool firstTime)> showLibrary;
};

// What the login panel shows.
struct LoginView {
  bool loginBoxShown = false;  // Panel15 (login area) over the portal
  bool offlineShown = false;   // Panel18 (library) with 重试, 代理设置, 退出
  bool cancelShown = false;    // 取消登录
  std::string status;          // Panel16
  QColor statusColour;
};

class LoginFlow : public QObject {
  Q_OBJECT

 public:
  // The login reads the install folder and the settings of `setup` and writes what it learns
  // of the service there (its hosts, addresses, download bases and the first-run mark).
  LoginFlow(ClientSetup& setup, LoginHooks hooks, QObject* parent = nullptr);
  ~LoginFlow() override;

  // The login set-up, at the first show and by 重试.
  void StartLogin();
  // One attempt.
  void Timer10Timer();
  void ApplyLoginReply(const std::vector<std::string>& parts);
  void EnterPortal();
  void EnterOfflineMode();
  // 取消登录.
  void CancelLogin();
  // The login box's status line (Panel16).
  void SetStatus(const std::string& text, QColor colour);

  const LoginView& View() const { return view_; }
  // The hooks, for the parts of the program that join the login after its creation; then
  // RequireLateHooks throws UnwiredHook when one of them is missing.
  LoginHooks& Hooks() { return hooks_; }
  void RequireLateHooks() const;
  // The request time-outs (10 s to connect, 30 s in all unless a test sets shorter ones).
  void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

  QTimer Timer10;  // attempts, 1,000 ms; its count in attempts()
  QTimer Timer6;   // login animation
  QTimer Timer14;  // pop-up ad delay
  int Timer10Tag = 0;
  int attempts() const { return Timer10Tag; }

 signals:
  void viewChanged();
  // The animation's picture (InstallDir/ND<n>.ico).
  void animationPicture(const QString& file);

 private:
  // The set-up from the client identifier on (steps 8 to 11).
  void FinishSetUp(LoginQueryValues values);
  void Navigate(const std::string& url);
  void PageArrived(const std::string& url, const http::Response& response);
  void AbortRequest();
  void Timer6Timer();

  ClientSetup& m_;
  LoginHooks hooks_;
  LoginView view_;
  bool centreSetUp_ = false;
  bool offlineLibraryLoaded_ = false;
  int animationCounter_ = 0;
  int setUpRun_ = 0;  // a set-up waiting for the location goes on only while it is current
  std::chrono::milliseconds connectTimeout_ = http::kConnectTimeout;
  std::chrono::milliseconds totalTimeout_ = http::kTotalTimeout;
  ServiceCall request_;   // the attempt's request
  ServiceCall location_;  // the first run's location request
};

}  // namespace harrowen
