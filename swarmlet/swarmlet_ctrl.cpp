#include "swarmlet/swarmlet_ctrl.h"

#include "common/codepage.h"
#include "platform/win/message_box.h"

namespace swarmlet {

namespace {

// Listen port asked for in start-up mode "1".
constexpr std::uint16_t kPreferredListenPort = 9764;
// Texts of the BitTorrent engine's proxy record hold at most this many bytes (GBK).
constexpr std::size_t kProxyFieldBytes = 255;

std::string CutProxyField(const std::string& text) {
  const std::string gbk = kxw::ToGbk(text);
  if (gbk.size() <= kProxyFieldBytes) return text;
  return kxw::FromGbk(kxw::CutGbk(gbk, kProxyFieldBytes));
}

// The HTTP engine's proxy address for the proxy type the host chose: SOCKS proxies as a
// URL, HTTP proxies as "host:port" (or the host alone), none as an empty text.
std::string HttpProxyAddress(const std::string& host, std::int32_t port, std::int32_t type) {
  if (host.empty()) return {};
  std::string scheme;
  switch (type) {
    case bt::kSocks4:
      scheme = "socks4://";
      break;
    case bt::kSocks5:
    case bt::kSocks5WithPassword:
      scheme = "socks5://";
      break;
    case bt::kHttpProxy:
    case bt::kHttpProxyWithPassword:
      break;
    default:
      return {};
  }
  return scheme + host + (port > 0 ? ":" + std::to_string(port) : std::string());
}

}  // namespace

CSwarmletCtrl::CSwarmletCtrl(SwarmletSettings settings)
    : settings_(std::move(settings)), bt_(BtEngineSettings(settings_)) {
  progress_timer_.setSingleShot(true);
  QObject::connect(&progress_timer_, &QTimer::timeout, [this] { ProgressTick(); });
  piece_window_timer_.setSingleShot(true);
  QObject::connect(&piece_window_timer_, &QTimer::timeout, [this] { PieceWindowTimerProc(); });
  // A coarse timer may fire some hundreds of milliseconds away from the nine seconds.
  restart_timer_.setSingleShot(true);
  restart_timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&restart_timer_, &QTimer::timeout, [this] { RestartDueTasks(); });
  // The news comes on the engine's thread; the windows are widened on the control's.
  bt_.SetWantedPiecesListener([this] {
    QMetaObject::invokeMethod(
        &piece_window_timer_, [this] { WidenDueWindows(); }, Qt::QueuedConnection);
  });
  fetch_timer_.setSingleShot(true);
  QObject::connect(&fetch_timer_, &QTimer::timeout, [this] { TorrentFetchTimerProc(); });
  replaced_fetch_timer_.setSingleShot(true);
  QObject::connect(&replaced_fetch_timer_, &QTimer::timeout, [this] { FireReplacedFetchError(); });
}

// The engines stop with their objects; hosts have ended the tasks with ExitP2P before.
CSwarmletCtrl::~CSwarmletCtrl() {
  bt_.SetWantedPiecesListener({});
  StopProgressTimer();
  StopPieceWindowTimer();
  fetch_timer_.stop();
  replaced_fetch_timer_.stop();
}

void* CSwarmletCtrl::QueryInterface(std::string_view iid) {
  return com::SameGuid(iid, _DSwarmlet::kIid) ? static_cast<_DSwarmlet*>(this) : nullptr;
}

void CSwarmletCtrl::AboutBox() {
  win::ShowMessage({"关于 Swarmlet", "Swarmlet ActiveX 控件 1.0\n下载控件",
                    win::MessageButtons::kOk, win::MessageIcon::kInformation});
}

// A second call while the engines run takes the new default folder and leaves the engines,
// their tasks and the table as they are. Either call releases an update download still
// running (its file stays; no event), which would otherwise go on unpolled.
std::int32_t CSwarmletCtrl::InitP2P(const std::string& Par1, const std::string& Par2,
                                    const std::string& Par3, const std::string& Par4) {
  default_folder_ = Par1;
  third_startup_text_ = Par3;
  ReleaseUpdateDownload(false);
  if (engines_started_) return 0;
  engines_started_ = true;
  startup_text_ = Par2.size() > 1 ? Par2 : settings_.identifier;
  bt_enabled_ = Par4 != "3";
  if (bt_enabled_) {
    if (Par4 == "1") {
      bt_.Startup(kPreferredListenPort, startup_text_);
      if (bt_.GetListenPort() != kPreferredListenPort) {
        bt_.Shutdown();
        bt_.Startup(0, startup_text_);
      }
    } else {
      bt_.Startup(0, startup_text_);
    }
    bt_.DHT_Start();
    bt_.SetUserAgent(settings_.user_agent);
    bt_.SetEncryptSetting(1, false);
    bt_.SetEncryptSetting(1, true);
  }
  http_.Startup();
  return 0;
}

// No event follows: a fetch still pending is abandoned (its file stays), and so are the
// events still owed to fetches that a newer one replaced. The host is going away.
std::int32_t CSwarmletCtrl::ExitP2P(const std::string&, const std::string&) {
  StopProgressTimer();
  StopPieceWindowTimer();
  DropFetch();
  replaced_fetches_.clear();
  replaced_fetch_timer_.stop();
  for (BtTask& task : table_.bt) {
    task.restart_at.reset();
    task.recreate_failed = false;
    task.stopped_while_suspended = false;
    SuspendBtTask(task);
  }
  if (bt_enabled_) {
    bt_.PreShutdown();
    bt_.Shutdown();
  }
  ReleaseUpdateDownload(false);
  for (HttpTask& task : table_.http) {
    if (task.handle != 0) http_.Downloader_Release(task.handle, false);
    task.handle = 0;
    task.start_failed = false;
  }
  http_.Shutdown();
  engines_started_ = false;
  return 0;
}

std::int32_t CSwarmletCtrl::SetPtopProxy(const std::string& m_host, std::int32_t m_port,
                                         const std::string& m_userName,
                                         const std::string& m_password, std::int32_t m_proxyTypeSel,
                                         const std::string& bak1, const std::string&) {
  bt::ProxySettings proxy;
  proxy.host = CutProxyField(m_host);
  proxy.port = m_port;
  proxy.user_name = CutProxyField(m_userName);
  proxy.password = CutProxyField(m_password);
  proxy.type = m_proxyTypeSel;
  bt_.SetProxy(proxy);
  // "100": the host follows the system's proxy settings, which the HTTP engine reads from
  // the environment when it is given no proxy of its own.
  const std::string address =
      bak1 == "100" ? std::string() : HttpProxyAddress(proxy.host, m_port, m_proxyTypeSel);
  http_.SetProxy(address, address.empty() ? std::string() : m_userName,
                 address.empty() ? std::string() : m_password);
  return 1;
}

// Members that hosts may call and that change nothing.
std::int32_t CSwarmletCtrl::AddRw(const std::string&, const std::string&, const std::string&,
                                  const std::string&, const std::string&, std::int32_t) {
  return -1;
}
std::int32_t CSwarmletCtrl::ResumRw() { return 0; }
std::string CSwarmletCtrl::AddRw2(const std::string&, const std::string&, const std::string&,
                                  const std::string&, const std::string&, const std::string&,
                                  std::string*, std::string*, std::string*, std::string*) {
  return {};
}
std::string CSwarmletCtrl::GetRw_Info(const std::string&) { return {}; }
void CSwarmletCtrl::HttpDownBtTorFileQZR(const std::string&, const std::string&, const std::string&,
                                         const std::string&, const std::string&,
                                         const std::string&) {}

}  // namespace swarmlet
