/*
 * Builds and runs the client's main window: a frameless tool window holding the caption frame, the
 * login panel and the portal, plus a native window that receives guide paths handed over by other
 * processes. The constructor builds the frame, paths, portal and login in that order; Wire must
 * then supply the hooks, and AttachDownloadCentre ties the download centre in. LoadSettings copies
 * the settings into setup_, which the hook lambdas read when they run, and applies the hot keys,
 * tray icon and proxies. Handed-over guides wait in pendingGuidePath_ for Timer9, and closing runs
 * the registered exit steps once.
 */
#include "client/shell/main_form.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "client/base/client_id.h"
#include "client/base/guide_file_type.h"
#include "client/base/harrowen_texts.h"
#include "client/base/install_paths.h"
#include "client/base/outside_open.h"
#include "client/base/required_hooks.h"
#include "client/base/service_addresses.h"
#include "client/base/web_address.h"
#include "client/centre/bt_form.h"
#include "client/downloads/guide_fetches.h"
#include "client/downloads/guide_file.h"
#include "client/downloads/guide_opener.h"
#include "client/downloads/resume_downloads.h"
#include "client/downloads/task_menu.h"
#include "client/frame/main_frame.h"
#include "client/library/library_views.h"
#include "client/links/portal_links.h"
#include "client/location/first_run_location.h"
#include "client/location/location_log.h"
#include "client/login/login_panel.h"
#include "client/notices/notice_queue.h"
#include "client/notices/notices_log.h"
#include "client/portal/portal_start.h"
#include "client/requests/service_requests.h"
#include "client/settings/settings_apply.h"
#include "client/shell/shell_log.h"
#include "client/updates/update_flow.h"
#include "client/watcher/portal_watcher.h"
#include "common/exception_text.h"
#include "common/profile.h"
#include "platform/web/url_cache.h"
#include "platform/web/web_view.h"
#include "platform/web/window_surface.h"
#include "platform/win/folder_dialog.h"
#include "platform/win/message_box.h"
#include "platform/win/process_start.h"
#include "platform/win/registry.h"
#include "platform/win/user_paths.h"
#include "platform/win/window_ops.h"
#include "swarmlet/swarmlet_interface.h"

namespace {

// The window's design size at start, in pixels.
constexpr int kFormWidth = 281;
constexpr int kFormHeight = 556;

// Every hand-over received, as "hand-over: <record length> <1 when its last byte is zero>
// <text>".
void TraceHandOver(const win::WindowMessage& message, const std::string& text) {
  // Only reached from WMCopyData after its empty check, so data.back() always has a byte to read.
  qCDebug(lcShell, "hand-over: %zu %d %s", message.data.size(), message.data.back() == '\0' ? 1 : 0,
          text.c_str());
}

// Every notice, as "notice: title<TAB>text<TAB>click target" (line breaks of the text as "|").
void TraceNotice(const std::string& title, std::string text, const std::string& target) {
  // Returns before any copying when the notices' debug output is off. The text is a copy, so
  // replacing its line breaks leaves the caller's string alone.
  if (!lcNotices().isDebugEnabled()) return;
  // "a\r\nb" becomes "a||b", which keeps each notice on one trace line.
  for (char& c : text)
    if (c == '\n' || c == '\r') c = '|';
  qCDebug(lcNotices, "notice: %s\t%s\t%s", title.c_str(), text.c_str(), target.c_str());
}

// The settings' proxy as the embedded browsers take it. The browser engine speaks HTTP and
// SOCKS 5 to a proxy, no SOCKS 4: a SOCKS 4 proxy is asked in SOCKS 5, so that the browsers
// never go around the proxy (one that speaks SOCKS 4 alone then serves them nothing).
web::Proxy WebProxy(const http::Proxy& proxy) {
  web::Proxy web;
  switch (proxy.kind) {
    case http::Proxy::Kind::kHttp:
      web.kind = web::Proxy::Kind::kHttp;
      break;
    case http::Proxy::Kind::kSocks4:
    case http::Proxy::Kind::kSocks4a:
    case http::Proxy::Kind::kSocks5:
    case http::Proxy::Kind::kSocks5Hostname:
      web.kind = web::Proxy::Kind::kSocks5;
      break;
    // kNone, and any kind not listed above, returns the proxy as constructed, with no host set.
    default:
      return web;
  }
  web.host = proxy.host;
  // Port 0, which a stored port that is not a number gives, becomes 80 for HTTP and 1080 for
  // SOCKS. For example, a SOCKS 4 setting with port 0 reaches the engine as SOCKS 5 on 1080.
  web.port = proxy.port > 0 ? proxy.port : (web.kind == web::Proxy::Kind::kHttp ? 80 : 1080);
  web.user = proxy.user;
  web.password = proxy.password;
  return web;
}

}  // namespace

// The order matters. BuildCaptionBar makes Frame and Panel15, which InitPaths (the tray icon),
// CreatePortal (the frame's body layout) and BuildLogin (its parent panel) use afterwards.
TMainForm::TMainForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint),
      directoryWindow_(
          std::make_unique<win::Window>(harrowen::kMainFormClass, harrowen::kMainFormTitle)) {
  setWindowTitle(QString::fromUtf8(harrowen::kMainFormTitle));
  resize(kFormWidth, kFormHeight);
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  setFont(font);
  BuildCaptionBar();

  Timer2.setSingleShot(true);
  // A 10 ms single shot, so the first show happens only once the event loop has started.
  Timer2.setInterval(10);
  connect(&Timer2, &QTimer::timeout, this, &TMainForm::Timer2Timer);
  Timer9.setSingleShot(true);
  connect(&Timer9, &QTimer::timeout, this, &TMainForm::Timer9Timer);
  Timer5.setSingleShot(true);
  Timer5.setInterval(3000);
  // Three seconds after Timer5 is started, the frame runs the after-read action of the last
  // settings load.
  connect(&Timer5, &QTimer::timeout, this, [this] { Frame->Timer5Timer(setup_.AfterReadAction); });

  directoryWindow_->SetMessageHandler(
      [this](const win::WindowMessage& message) { return Dispatch(message); });
  // Cleared again in the destructor, so the registered pointer never outlives messages_.
  harrowen::SetOutsideMessages(&messages_);
  AddExitStep(kExitCloseWindows, [this] { CloseRegisteredWindows(); });
  // A failed path set-up is told to the user, but the window is still built.
  FormCreate();
  CreatePortal();
  BuildLogin();
  // The portal's browsers come in after the first show: the window's native window is made
  // for them at once, so that it is not made again (and the window does not vanish) then.
  web::PrepareWindowForViews(this);
  Timer2.start();  // enabled in the form: the window shows once the event loop runs
}

TMainForm::~TMainForm() { harrowen::SetOutsideMessages(nullptr); }

void TMainForm::BuildCaptionBar() {
  harrowen::FrameHooks hooks;
  // Null-checked because the frame is made before CreatePortal and may ask before the portal or
  // its panel exists.
  hooks.portalShown = [this] { return portal_ && portal_->Panel1 && !portal_->Panel1->isHidden(); };
  hooks.showTrayIcon = [this] { return setup_.ShowTrayIcon; };
  hooks.menuCommand = [this](const std::string& item) { Commands.Run(item); };
  Frame = std::make_unique<harrowen::MainFrame>(*this, harrowen::kCaptionText, std::move(hooks));
  // Both keys are registered for now; LoadSettings registers them again with the keys the settings
  // choose.
  Frame->RegisterHotKeys(true, true);  // the settings load registers them again
  AddExitStep(kExitHotKeys, [this] { Frame->UnregisterHotKeys(); });
  AddExitStep(kExitTrayIcon, [this] { Frame->RemoveTrayIcon(); });
  // The folder is read through a lambda, so the queue follows each later settings load without
  // being told.
  Notices = std::make_unique<harrowen::NoticeQueue>([this] { return setup_.DownloadDir; }, this);
  Panel15 = new QWidget(Frame->Body());
  Panel15->setAutoFillBackground(true);
  QPalette body = Panel15->palette();
  body.setColor(QPalette::Window, QColor(236, 242, 250));
  Panel15->setPalette(body);
  Frame->Body()->layout()->addWidget(Panel15);
}

void TMainForm::BuildLogin() {
  harrowen::LoginHooks hooks;
  hooks.closeMainWindow = [this] {
    // Queued, so the close runs after the login flow's call has returned rather than inside it.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  };
  hooks.setUpDownloadCentre = [this](const std::string& engineText, const std::string& days) {
    StartDownloadCentre(engineText, days);
  };
  hooks.loadSettings = [this] { LoadSettings(); };
  hooks.proxy = [this] { return setup_.HttpProxy; };
  hooks.clientId = [] { return harrowen::BuildClientId(); };
  hooks.askLocation = [this](const std::string& locationUrl, std::function<void()> done) {
    // The request runs beside the event loop with the settings' proxy (loaded just before);
    // its answer opens the dialog.
    return harrowen::StartServiceRequest(
        http::Request{locationUrl, false, {}, {}, harrowen::ServiceSettings()},
        [this, locationUrl, done = std::move(done)](const http::Response& response) {
          // A failed request still goes on to the location step with an empty reply; the failure
          // is only traced.
          const std::string reply = response.Ok() ? response.body : std::string();
          if (!response.Ok())
            qCDebug(lcLocation) << "the location request to" << locationUrl.c_str()
                                << "failed:" << harrowen::FailureCause(response).c_str();
          harrowen::LocationHooks location;
          // The fetch is handed the one answer already received, whatever address it asks for.
          location.get = [reply](const std::string&) { return reply; };
          location.pauseAnimation = [this] { login_->Timer6.stop(); };
          location.resumeAnimation = [this] { login_->Timer6.start(); };
          location.dialog = wiring_.locationDialog;
          location.parent = this;
          harrowen::FetchLocation(setup_.InstallDir, locationUrl, location);
          // Called after the location step, whether or not the request succeeded.
          done();
        });
  };
  // The portal start-up (Timer4) sets the download centre's grid up.
  hooks.enterPortal = [this] {
    // From here on, guides are no longer treated as during the login; see Timer9Timer.
    loginPanelShown_ = false;
    Panel15->hide();
    portal_->Enter();
    // UniqueConnection keeps a later entry from connecting the same slot twice.
    connect(portal_->CppWebBrowser1, &web::WebView::newWindowRequested, this,
            &TMainForm::CppWebBrowser1NewWindow2, Qt::UniqueConnection);
    qCDebug(lcShell) << "the portal is entered";
    connect(portal_->CppWebBrowser1, &web::WebView::documentComplete, this,
            &TMainForm::TraceChannelPage, Qt::UniqueConnection);
    harrowen::AttachLinksPanel(*portal_, setup_.LinksFile);  // channel 2's links panel, once
  };
  hooks.startDataUpdate = [this](const std::string& url) {
    // Without an update flow (no download centre started yet) the data update is skipped and the
    // portal is entered at once.
    if (updates_)
      updates_->StartDataUpdate(url);
    else
      login_->EnterPortal();
  };
  hooks.cancelUpdateDownload = [this] {
    if (updates_) updates_->CancelUpdate();
  };
  login_ = std::make_unique<harrowen::LoginFlow>(setup_, std::move(hooks), this);
  auto* panel = new harrowen::LoginPanel(
      *login_, {[this] { Commands.Run("suiButton5"); }, [this] { close(); }}, Panel15);
  // The offline panel's library: loaded the first time offline mode shows it, refilled later.
  login_->Hooks().showLibrary = [this, panel](bool firstTime) {
    // Does nothing until a download centre is attached.
    if (!downloadCentre_) return;
    // The library reads data.mdb, so it is opened here if nothing has opened it yet.
    if (!ADOConnection1.IsOpen())
      OpenDataDb(setup_.InstallDir + "/data.mdb");  // kept for the library
    // Made once and placed in the panel; AttachDownloadCentre deletes it when the centre changes.
    if (!offlineLibrary_) {
      offlineLibrary_ = downloadCentre_->MakeLibraryPanel(
          harrowen::LibraryPanel::Place::kMainWindow, panel->Panel18);
      panel->Panel18->layout()->addWidget(offlineLibrary_);
    }
    // Only the first showing loads the library tree; every showing refills it.
    if (firstTime)
      offlineLibrary_->LoadLibraryTree(setup_.InstallDir + "/" + harrowen::kTreeFileName, true);
    offlineLibrary_->Refill();
  };
  auto* loginArea = new QVBoxLayout(Panel15);
  loginArea->setContentsMargins(0, 0, 0, 0);
  loginArea->addWidget(panel);
  AddExitStep(kExitLoginAnimation, [this] { login_->Timer6.stop(); });
}

void TMainForm::Wire(harrowen::MainFormWiring wiring) {
  // The hooks checked here are called later without a null test, e.g. by OpenSettingsDialog. The
  // login flow's late hooks are checked after wiring_ is set.
  harrowen::RequireHooks("TMainForm", {{"openInOwnBrowser", bool(wiring.openInOwnBrowser)},
                                       {"openSettingsDialog", bool(wiring.openSettingsDialog)},
                                       {"checkAccountAtStart", bool(wiring.checkAccountAtStart)},
                                       {"updateWatchParam", bool(wiring.updateWatchParam)}});
  wiring_ = std::move(wiring);
  login_->RequireLateHooks();
}

void TMainForm::OpenSettingsDialog() { wiring_.openSettingsDialog(); }

void TMainForm::SetCommandArguments(std::vector<std::string> arguments) {
  setup_.CommandArguments = std::move(arguments);
}

void TMainForm::StartLogin() {
  loginPanelShown_ = true;
  Panel15->show();
  login_->StartLogin();
}

// Called by the login flow and by the download centre's SetSettingsSaved callback. Each call reads
// the file afresh and applies all of it.
void TMainForm::LoadSettings() {
  const harrowen::MainWindowSettings settings =
      harrowen::LoadMainWindowSettings(setup_.SettingsFile, setup_.InstallDir, setup_.SoundFile);
  setup_.AfterReadAction = settings.values.afterReadAction;
  setup_.DownloadDir = settings.downloadDir;
  setup_.PopupReader = settings.values.popupReader;
  setup_.SoundFile = settings.values.soundFile;
  setup_.OwnBrowser = settings.values.ownBrowser;
  setup_.ShowTrayIcon = settings.values.showTrayIcon;
  setup_.StartAutoDown = settings.values.startAutoDown;
  // Re-registers with the keys the settings choose: Ctrl+F3 or Ctrl+F4, and Ctrl+F6 or Ctrl+F7.
  Frame->RegisterHotKeys(settings.values.bossKeyF3, settings.values.shutdownKeyF6);
  // The icon is removed first and added back only when wanted. Turning the option off takes the
  // icon away, and turning it on does not add a second one.
  Frame->RemoveTrayIcon();
  if (setup_.ShowTrayIcon) Frame->AddTrayIcon(setup_.InstallDir + "/System/App16.ico");
  setup_.HttpProxy = settings.httpProxy;
  // The embedded browsers and the service requests follow the same proxy; the browsers get it
  // converted by WebProxy.
  web::SetProxy(WebProxy(setup_.HttpProxy));
  harrowen::SetServiceProxy(setup_.HttpProxy);
  // A failed write is only traced; the file keeps what InitPaths or an earlier load wrote.
  if (!harrowen::WriteCurrDown(setup_.InstallDir, settings))
    qCDebug(lcShell) << "the download route was not written to default/CurrDown.dat";
  // A centre that is not yet attached gets nothing here.
  if (downloadCentre_) harrowen::ApplyToDownloadCentre(*downloadCentre_, settings);
}

void TMainForm::CppWebBrowser1NewWindow2(const QString& url) {
  // New windows go to the own browser when the .htm class check of InitPaths matched or the
  // own-browser setting is on; otherwise the address goes to the desktop.
  if (setup_.HtmIsSogouEx || setup_.OwnBrowser)
    wiring_.openInOwnBrowser(url.toStdString());
  else
    harrowen::OpenWebAddress(url.toStdString());
  // A window at the top of its screen goes into the top strip, out of the new window's way.
  const QScreen* screen = this->screen();
  // A window flush with its screen's top and not yet docked runs the collapse action. For example,
  // a window at y=0 on a screen starting at y=0 goes up into the strip.
  if (!Frame->State().DockedTop && screen && frameGeometry().top() == screen->geometry().top())
    Frame->Timer5Timer(harrowen::kAfterReadCollapse);
}

void TMainForm::CreatePortal() {
  harrowen::PortalHost host;
  host.window = this;
  // Relies on the frame's body layout being a QBoxLayout; BuildCaptionBar adds Panel15 to the same
  // layout.
  host.layout = static_cast<QBoxLayout*>(Frame->Body()->layout());  // inside the frame
  host.dataDb = &ADOConnection1;
  host.openDataDb = [this] { return OpenDataDb(setup_.InstallDir + "/data.mdb"); };
  host.picDataDb = &ADOConnection2;
  host.openPicDataDb = [this] { return OpenPicDataDb(setup_.InstallDir + "/PicData.mdb"); };
  host.setupTaskGrid = [this] {
    if (downloadCentre_) downloadCentre_->SetupTaskGrid();
  };
  host.queueGuide = [this](const std::string& path, int delayMs) {
    // Only one path is pending at a time: a second guide queued before Timer9 fires replaces the
    // first.
    pendingGuidePath_ = path;
    Timer9.start(delayMs);
  };
  host.guideTitle = [](const std::string& path) {
    const auto fields = harrowen::ReadGuideFields(path);
    // The guide's field at index 3, or empty when the guide cannot be read.
    return fields ? (*fields)[3] : std::string();
  };
  host.messages = &messages_;
  host.runCommand = [this](const std::string& sender) { Commands.Run(sender); };
  host.rememberHeight = [this] { Frame->RememberHeight(height()); };
  host.setTrayTip = [this](const std::string& tip) { Frame->SetTrayTip(tip); };
  host.checkAccountAtStart = [this](const std::string& query, const std::string& suffix,
                                    std::function<void(std::vector<std::string>)> done) {
    wiring_.checkAccountAtStart(query, suffix, std::move(done));
  };
  host.showNotice = [this](const std::string& title, const std::string& text,
                           const std::string& url) { ShowNoticeLater(title, text, url); };
  host.startWatcher = [this] { Watcher->PageCompleted(); };
  portal_ = std::make_unique<harrowen::Portal>(setup_, host);
  Watcher = harrowen::MakePortalWatcher(
      *portal_, setup_.InstallDir, win::TempDir(),
      {.soundFile = [this] { return setup_.SoundFile; },
       .showNotice = [this](const std::string& title, const std::string& text,
                            const std::string& url) { ShowNoticeLater(title, text, url); },
       .openGuideFile = [this](const std::string& path) { OpenGuideFile(path); },
       .updateWatchParam = [this](const std::string& value) { wiring_.updateWatchParam(value); }});
  // No context menu in the channel and ad browsers (made when the portal is entered).
  Frame->KeepMenusAway([this]() -> QWidget* { return portal_->CppWebBrowser1; });
  Frame->KeepMenusAway([this]() -> QWidget* { return portal_->CppWebBrowser3; });
  // The end stops the channel and ad browsers and closes them: no page loads or runs on.
  AddExitStep(kExitBrowsers, [this] {
    // Each browser stays null until the portal is entered, and is skipped while it is.
    for (web::WebView* browser : {portal_->CppWebBrowser1, portal_->CppWebBrowser3}) {
      if (!browser) continue;
      browser->stop();
      browser->close();
    }
  });
}

void TMainForm::FormCreate() {
  try {
    InitPaths();
  } catch (...) {
    qCDebug(lcShell) << "the paths were not set up:" << kxw::CurrentExceptionText().c_str();
    win::ShowMessage({"", harrowen::kStartFailed});
  }
}

void TMainForm::InitPaths() {
  setup_.InstallDir = harrowen::ResolveInstallDir(win::ProgramDir());
  const harrowen::InstallPaths paths = harrowen::PathsUnder(setup_.InstallDir);
  setup_.ReaderCommand = paths.readerCommand;
  setup_.DownCommand = paths.downCommand;
  setup_.SettingsFile = paths.settingsFile;
  setup_.SoundFile = paths.soundFile;
  setup_.LinksFile = paths.linksFile;
  setup_.PopupReader = true;
  // Each start resets the route to "down=http2"; LoadSettings writes it again according to
  // ProtHttp.
  std::ofstream(setup_.InstallDir + "/default/CurrDown.dat", std::ios::binary | std::ios::trunc)
      << "down=http2";
  const auto htmClass = win::Registry::ReadText(win::Hive::ClassesRoot, ".htm", "");
  // False when .htm has no class in the registry; otherwise a substring test on the class name.
  setup_.HtmIsSogouEx = htmClass && htmClass->find("SogouEx") != std::string::npos;
  setup_.ShowTrayIcon = true;
  // The icon shows from the start; LoadSettings removes it when the settings turn it off.
  Frame->AddTrayIcon(setup_.InstallDir + "/System/App16.ico");
  setup_.BtBases = harrowen::BuiltInBtBases(setup_.InstallDir);
  setup_.BtBaseCount = static_cast<int>(setup_.BtBases.size());
  // The list is padded to 100 entries while BtBaseCount keeps the real number. For example, 3
  // built-in bases give a count of 3 and 97 empty entries, and the fetch host hands out only the
  // first 3.
  setup_.BtBases.resize(100);
}

void TMainForm::Timer2Timer() {
  Timer2.stop();
  // Three separate try blocks: a failure in one part is traced and told, and the next part still
  // runs.
  try {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Places the window 150 px in from the screen's right edge and 20 px above its vertical
    // centre. On a 1920×1080 screen, the 281×556 window goes to (1489, 242).
    move(screen.width() - width() - 150, (screen.height() - height()) / 2 - 20);
    show();
    raise();
    activateWindow();
  } catch (...) {
    qCDebug(lcShell) << "the first show failed:" << kxw::CurrentExceptionText().c_str();
    win::ShowMessage({"", harrowen::kFirstShowFailed});
  }
  try {
    if (const std::string program = win::ProgramPath();
        !program.empty() && !harrowen::RegisterGuideFileType(".KXG", "KXWDownFile", "Tessaly文档",
                                                             "System/KXWDoc.ico", true, program))
      qCDebug(lcShell) << "the guide file type was not registered whole";
    // The sounds are saved before they are silenced. The restoring exit step is added only once
    // silencing has run without throwing.
    sounds_.SaveClickSounds();
    sounds_.SetClickSounds(false);
    AddExitStep(kExitClickSounds, [this] { sounds_.SetClickSounds(true); });
  } catch (...) {
    qCDebug(lcShell) << "the guide file type was not registered:"
                     << kxw::CurrentExceptionText().c_str();
  }
  try {
    qCDebug(lcShell) << "the window is shown";
    emit firstShown();
  } catch (...) {
    qCDebug(lcShell) << "the first show failed:" << kxw::CurrentExceptionText().c_str();
    win::ShowMessage({"", harrowen::kFirstShowFailed});
  }
}

// FormClose groups the steps by their tens, e.g. steps 30 to 39 form group 3.
void TMainForm::AddExitStep(int step, std::function<void()> run) {
  exitSteps_.emplace(step, std::move(run));
}

void TMainForm::FormClose() {
  int skippedGroup = -1;
  for (auto& [step, run] : exitSteps_) {
    // Once a step throws, the later steps of its group are skipped while other groups still run.
    // For example, if 31 throws, 32 is skipped and 40 runs.
    if (step / 10 == skippedGroup) continue;
    try {
      run();
    } catch (...) {
      qCDebug(lcShell) << "an exit step failed:" << kxw::CurrentExceptionText().c_str();
      skippedGroup = step / 10;
    }
  }
}

void TMainForm::CloseRegisteredWindows() {
  win::FindWindowsByTitle(harrowen::kReaderWindowTitle, true);
  win::FindWindowsByTitle(harrowen::kGuideWindowTitle, true);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // closed_ keeps the exit steps to a single run, however many close events arrive.
  if (!closed_) {
    closed_ = true;
    // The hand-over window goes first, so no handed-over guide is dispatched while the exit steps
    // run.
    directoryWindow_.reset();
    FormClose();
  }
  event->accept();
  QApplication::quit();  // closing the main window ends the program
}

std::int64_t TMainForm::Dispatch(const win::WindowMessage& message) {
  switch (message.message) {
    case win::kMsgCopyData:
      return WMCopyData(message);
    case win::kMsgClose:
      // Queued, so the close does not run inside the native message's dispatch.
      QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
      return 0;
    default:
      return 0;
  }
}

std::int64_t TMainForm::WMCopyData(const win::WindowMessage& message) {
  // An empty record is dropped. Otherwise its text replaces any pending path, and Timer9 takes it
  // 10 ms later.
  if (message.data.empty()) return 0;
  pendingGuidePath_ = win::CopyDataText(message);
  TraceHandOver(message, pendingGuidePath_);
  Timer9.start(10);
  return 0;
}

bool TMainForm::OpenDatabase(db::Connection& connection, const std::string& file,
                             const char* table) {
  // The database is kept open only if it has the expected table. On either failure the connection
  // is closed, so IsOpen stays false and the next use tries again.
  if (connection.Open(file) && connection.HasTable(table)) return true;
  connection.Close();
  return false;
}

bool TMainForm::OpenDataDb(const std::string& file) {
  return OpenDatabase(ADOConnection1, file, "InitStart");
}

bool TMainForm::OpenPicDataDb(const std::string& file) {
  return OpenDatabase(ADOConnection2, file, "Main");
}

std::string TMainForm::BrowseForFolder(const std::string& prompt, const std::string& startFolder,
                                       QWidget* owner) {
  // Without an owner, the dialog belongs to the main window.
  return win::BrowseForFolder(prompt, owner ? owner : this, startFolder);
}

bool TMainForm::PurgeUrlCache(const std::string& text) { return web::Cache().PurgeUrlCache(text); }

bool TMainForm::CopyCachedEntries(const std::string& text, const std::string& folder) {
  return web::Cache().CopyCachedEntries(text, folder);
}

void TMainForm::AttachDownloadCentre(TBT_Form* centre) {
  // The objects built on the previous centre's records and core go before the centre changes; a
  // null centre leaves the window without them.
  updates_.reset();
  guideOpener_.reset();
  guideFetches_.reset();
  delete offlineLibrary_;  // its records and commands are the centre's
  offlineLibrary_ = nullptr;
  downloadCentre_ = centre;
  if (!centre) return;
  // The port-80 option saved by the centre: the settings load again (CurrDown.dat).
  centre->SetSettingsSaved([this] { LoadSettings(); });
  harrowen::FetchHost fetchHost{
      &messages_, [this] { Timer5.start(); }, [this] { return setup_.DownloadDir; },
      [this] {
        // Clamped between 0 and the list's size, so a negative or too large BtBaseCount never
        // slices past the padded list.
        const auto count = std::clamp<std::size_t>(
            static_cast<std::size_t>(std::max(setup_.BtBaseCount, 0)), 0, setup_.BtBases.size());
        return std::vector<std::string>(setup_.BtBases.begin(), setup_.BtBases.begin() + count);
      },
      [this] { return setup_.ReaderCommand; }};
  guideFetches_ =
      std::make_unique<harrowen::GuideFetches>(fetchHost, centre->Records(), centre->Core());
  harrowen::GuideHost host;
  host.messages = &messages_;
  // Until the download centre is set up, guides are ignored as during the login.
  host.loginPanelShown = [this] { return loginPanelShown_ || !downloadCentreReady_; };
  host.bringForward = [this] {
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
  };
  host.armAfterRead = [this] { Timer5.start(); };
  host.downloadDir = [this] { return setup_.DownloadDir; };
  host.readerCommand = [this] { return setup_.ReaderCommand; };
  host.startTorrentGuide = [this](const auto& f) { guideFetches_->StartTorrentGuide(f); };
  host.startDigitalEditionGuide = [this](const auto& f) {
    guideFetches_->StartDigitalEditionGuide(f);
  };
  guideOpener_ = std::make_unique<harrowen::GuideOpener>(host, centre->Records(), centre->Core());
  harrowen::DownloadCoreHooks coreHooks;
  coreHooks.openInReader = [this](const std::string& path) { OpenInReader(path); };
  // A reader waiting for the document of a task that failed would wait for ever.
  coreHooks.taskFailed = [this](const std::string& document, const std::string& title) {
    // Only the document the popped-up reader waits for counts. For it, the reader is closed and a
    // notice names the title.
    if (document != readerDocument_) return;
    // Cleared, so a second failure of the same document does nothing.
    readerDocument_.clear();
    qCDebug(lcShell, "the download of %s failed: the reader waiting for it is closed",
            document.c_str());
    win::FindWindowsByTitle(harrowen::kReaderWindowTitle, true);
    ShowNoticeLater(harrowen::kNoticeStartTitle, harrowen::kReaderClosedHead + title, "");
  };
  coreHooks.resume = [this] {
    return harrowen::ResumeDownloads(downloadCentre_->Core(), downloadCentre_->Records(),
                                     *guideOpener_);
  };
  centre->Core().SetHooks(std::move(coreHooks));
  AddExitStep(kExitDownloadCentre, [this] {
    // At exit, the centre's P2P and task lists are freed only if a centre is still attached.
    if (!downloadCentre_) return;
    downloadCentre_->Core().ExitP2P();
    downloadCentre_->Core().FreeTaskLists();
  });
}

void TMainForm::TraceChannelPage(const QString& url) {
  qCDebug(lcShell) << "a channel page completed:" << url;
}

void TMainForm::StartDownloadCentre(const std::string& engineText, const std::string& daysWindow) {
  if (!downloadCentre_) return;
  // data.mdb may already be open from the portal or the offline library.
  if (!ADOConnection1.IsOpen()) OpenDataDb(setup_.InstallDir + "/data.mdb");
  downloadCentre_->ShowInitPlaceholder(*this);
  downloadCentre_->InitDownloadCentre(engineText, daysWindow);
  // Guides are taken once the resumption step has run (after the login and portal); one
  // handed over meanwhile is taken then.
  connect(&downloadCentre_->Core(), &harrowen::DownloadCore::resumptionEnded, this, [this] {
    // From here on, Timer9Timer passes guides on, and a guide handed over meanwhile is picked up
    // now.
    downloadCentreReady_ = true;
    if (!pendingGuidePath_.empty()) Timer9.start(10);
  });
  // The update flow reports through the login panel and moves on to the portal or offline mode
  // through it.
  updates_ = std::make_unique<harrowen::UpdateFlow>(
      downloadCentre_->Core().Control(), setup_.InstallDir,
      harrowen::UpdateHost{[this](const std::string& text) {
                             login_->SetStatus(text, login_->View().statusColour);
                             emit login_->viewChanged();  // shown at once
                           },
                           [this] { login_->EnterPortal(); },
                           [this] { login_->EnterOfflineMode(); },
                           [this](const std::string& title, const std::string& text) {
                             Notices->ShowNotice(title, text, "");
                           }});
  // The program update follows the portal's start-up, ten seconds on.
  connect(portal_.get(), &harrowen::Portal::started, updates_.get(),
          [this] { updates_->ScheduleProgramUpdate(setup_.ProgramUpdateUrl); });
}

void TMainForm::Timer9Timer() {
  Timer9.stop();
  // Between the portal's start and the download centre's resumption the guide waits.
  if (!loginPanelShown_ && !downloadCentreReady_) return;
  // Without a centre attached there is no opener, and nothing happens.
  if (guideOpener_) guideOpener_->Timer9Timer(pendingGuidePath_);
}

void TMainForm::OpenGuideFile(const std::string& path) {
  if (guideOpener_) guideOpener_->OpenGuideFile(path);
}

void TMainForm::StartGuideDownload(const std::string& url, const std::string& bookName,
                                   const std::string& bookId, const std::string& bookProtAdd,
                                   const std::string& bookType, const std::string& jsBzKwUrl,
                                   const std::string& guideCopy, bool runFile) {
  if (guideOpener_)
    guideOpener_->StartGuideDownload(url, bookName, bookId, bookProtAdd, bookType, jsBzKwUrl,
                                     guideCopy, runFile);
}

std::string TMainForm::CurrentLocalFile() const {
  return guideOpener_ ? guideOpener_->CurrentLocalFile() : std::string();
}

void TMainForm::OpenInReader(const std::string& document) {
  // readerDocument_ is remembered, and the after-read timer started, only when the reader pops up.
  harrowen::OpenInReader(setup_.ReaderCommand, setup_.PopupReader, document);
  if (setup_.PopupReader) readerDocument_ = document;
  // The after-read action follows a reader that was started.
  if (setup_.PopupReader) Timer5.start();
}

void TMainForm::ShowNoticeLater(const std::string& title, const std::string& text,
                                const std::string& clickTarget) {
  // Traced at once; the queue shows the notice later.
  TraceNotice(title, text, clickTarget);
  Notices->ShowNoticeLater(title, text, clickTarget);
}
