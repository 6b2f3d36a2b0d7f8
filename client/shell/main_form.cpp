#include "client/shell/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QScreen>

#include <cstdlib>
#include <fstream>

#include "client/downloads/bt_form.h"
#include "client/downloads/guide_opener.h"
#include "client/frame/main_frame.h"
#include "client/notices/notice_queue.h"
#include "client/shell/guide_file_type.h"
#include "client/shell/harrowen_texts.h"
#include "client/shell/install_paths.h"
#include "client/shell/service_addresses.h"
#include "client/shell/shell_log.h"
#include "common/exception_text.h"
#include "platform/web/url_cache.h"
#include "platform/win/folder_dialog.h"
#include "platform/win/message_box.h"
#include "platform/win/process_start.h"
#include "platform/win/registry.h"
#include "platform/win/user_paths.h"
#include "platform/win/window_ops.h"

namespace {

constexpr int kFormWidth = 281;
constexpr int kFormHeight = 556;

// Test hook: when HARROWEN_TEST_HANDOVER_TRACE names a file, every hand-over received is
// appended to it as "<record length> <1 when its last byte is zero> <text>".
void TraceHandOver(const win::WindowMessage& message, const std::string& text) {
  const char* file = std::getenv("HARROWEN_TEST_HANDOVER_TRACE");
  if (!file || !*file) return;
  std::ofstream(file, std::ios::app) << message.data.size() << ' '
                                     << (message.data.back() == '\0' ? 1 : 0) << ' ' << text
                                     << '\n';
}

// Test hook: when HARROWEN_TEST_NOTICE_TRACE names a file, every notice is appended to it
// as "title<TAB>text<TAB>click target" (line breaks of the text as "|").
void TraceNotice(const std::string& title, std::string text, const std::string& target) {
  const char* file = std::getenv("HARROWEN_TEST_NOTICE_TRACE");
  if (!file || !*file) return;
  for (char& c : text)
    if (c == '\n' || c == '\r') c = '|';
  std::ofstream(file, std::ios::app) << title << '\t' << text << '\t' << target << '\n';
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

TMainForm::TMainForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint),
      directoryWindow_(std::make_unique<win::Window>(harrowen::kMainFormClass,
                                                     harrowen::kMainFormTitle)) {
  setWindowTitle(QString::fromUtf8(harrowen::kMainFormTitle));
  resize(kFormWidth, kFormHeight);
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  setFont(font);
  BuildCaptionBar();

  Timer2.setSingleShot(true);
  Timer2.setInterval(10);
  connect(&Timer2, &QTimer::timeout, this, &TMainForm::Timer2Timer);
  Timer9.setSingleShot(true);
  connect(&Timer9, &QTimer::timeout, this, &TMainForm::Timer9Timer);
  Timer5.setSingleShot(true);
  Timer5.setInterval(3000);
  connect(&Timer5, &QTimer::timeout, this, [this] { Frame->Timer5Timer(AfterReadAction); });

  directoryWindow_->SetMessageHandler(
      [this](const win::WindowMessage& message) { return Dispatch(message); });
  AddExitStep(kExitCloseWindows, [this] { CloseRegisteredWindows(); });
  FormCreate();
  Timer2.start();  // enabled in the form: the window shows once the event loop runs
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildCaptionBar() {
  harrowen::FrameHooks hooks;
  hooks.portalShown = [this] { return !LoginPanelShown; };
  hooks.showTrayIcon = [this] { return ShowTrayIcon; };
  hooks.menuCommand = [this](const std::string& item) { Commands.Run(item); };
  Frame = std::make_unique<harrowen::MainFrame>(*this, harrowen::kCaptionText, std::move(hooks));
  Frame->RegisterHotKeys(true, true);  // the settings load registers them again
  AddExitStep(kExitHotKeys, [this] { Frame->UnregisterHotKeys(); });
  AddExitStep(kExitTrayIcon, [this] { Frame->RemoveTrayIcon(); });
  Notices = std::make_unique<harrowen::NoticeQueue>(this);
  Notices->downloadFolder = [this] { return DownloadDir; };
  Panel15 = new QWidget(Frame->Body());
  Panel15->setAutoFillBackground(true);
  QPalette body = Panel15->palette();
  body.setColor(QPalette::Window, QColor(236, 242, 250));
  Panel15->setPalette(body);
  Frame->Body()->layout()->addWidget(Panel15);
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
  InstallDir = harrowen::ResolveInstallDir(win::ProgramDir());
  const harrowen::InstallPaths paths = harrowen::PathsUnder(InstallDir);
  ReaderCommand = paths.readerCommand;
  DownCommand = paths.downCommand;
  SettingsFile = paths.settingsFile;
  SoundFile = paths.soundFile;
  LinksFile = paths.linksFile;
  PopupReader = true;
  std::ofstream(InstallDir + "/default/CurrDown.dat", std::ios::binary | std::ios::trunc)
      << "down=http2";
  const auto htmClass = win::Registry::ReadText(win::Hive::ClassesRoot, ".htm", "");
  HtmIsSogouEx = htmClass && htmClass->find("SogouEx") != std::string::npos;
  ShowTrayIcon = true;
  Frame->AddTrayIcon(InstallDir + "/System/App16.ico");
  BtBases = harrowen::BuiltInBtBases(InstallDir);
  BtBaseCount = static_cast<int>(BtBases.size());
  BtBases.resize(100);
}

void TMainForm::Timer2Timer() {
  Timer2.stop();
  try {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.width() - width() - 150, (screen.height() - height()) / 2 - 20);
    show();
    raise();
    activateWindow();
  } catch (...) {
    qCDebug(lcShell) << "the first show failed:" << kxw::CurrentExceptionText().c_str();
    win::ShowMessage({"", harrowen::kFirstShowFailed});
  }
  try {
    if (const std::string program = win::ProgramPath(); !program.empty())
      harrowen::RegisterGuideFileType(".KXG", "KXWDownFile", "Tessaly文档", "System/KXWDoc.ico",
                                      true, program);
  } catch (...) {
    qCDebug(lcShell) << "the guide file type was not registered:"
                     << kxw::CurrentExceptionText().c_str();
  }
  try {
    emit firstShown();
  } catch (...) {
    qCDebug(lcShell) << "the first show failed:" << kxw::CurrentExceptionText().c_str();
    win::ShowMessage({"", harrowen::kFirstShowFailed});
  }
}

void TMainForm::AddExitStep(int step, std::function<void()> run) {
  exitSteps_.emplace(step, std::move(run));
}

void TMainForm::FormClose() {
  int skippedGroup = -1;
  for (auto& [step, run] : exitSteps_) {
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
  if (!closed_) {
    closed_ = true;
    directoryWindow_.reset();
    FormClose();
  }
  event->accept();
  QApplication::quit();  // closing the main window ends the program
}

std::int64_t TMainForm::Dispatch(const win::WindowMessage& message) {
  switch (message.message) {
    case win::kMsgCopyData: return WMCopyData(message);
    case win::kMsgClose:
      QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
      return 0;
    default: return 0;
  }
}

std::int64_t TMainForm::WMCopyData(const win::WindowMessage& message) {
  if (message.data.empty()) return 0;
  PendingGuidePath = win::CopyDataText(message);
  TraceHandOver(message, PendingGuidePath);
  Timer9.start(10);
  return 0;
}

bool TMainForm::OpenDatabase(db::Connection& connection, const std::string& file,
                             const char* table) {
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

bool TMainForm::SaveBlobToFile(const db::Query& query, const std::string& field,
                               const std::string& file) {
  return db::SaveBlobToFile(query, field, file);
}

std::string TMainForm::BrowseForFolder(const std::string& prompt) {
  return win::BrowseForFolder(prompt, this);
}

bool TMainForm::PurgeUrlCache(const std::string& text) { return web::Cache().PurgeUrlCache(text); }

bool TMainForm::CopyCachedEntries(const std::string& text, const std::string& folder) {
  return web::Cache().CopyCachedEntries(text, folder);
}

void TMainForm::AttachDownloadCentre(TBT_Form* centre) {
  guideOpener_.reset();
  downloadCentre_ = centre;
  if (!centre) return;
  harrowen::GuideHost host;
  host.owner = this;
  // Until the download centre is set up, guides are ignored as during the login.
  host.loginPanelShown = [this] { return LoginPanelShown || !downloadCentreReady_; };
  host.bringForward = [this] {
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
  };
  host.armAfterRead = [this] { Timer5.start(); };
  host.downloadDir = [this] { return DownloadDir; };
  host.readerCommand = [this] { return ReaderCommand; };
  guideOpener_ =
      std::make_unique<harrowen::GuideOpener>(host, centre->Records(), centre->Core());
  centre->Core().SetReaderStarter([this](const std::string& path) { OpenInReader(path); });
  AddExitStep(kExitDownloadCentre, [this] {
    if (!downloadCentre_) return;
    downloadCentre_->Core().ExitP2P();
    downloadCentre_->Core().FreeTaskLists();
  });
}

void TMainForm::StartDownloadCentre() {
  if (!downloadCentre_) return;
  if (!ADOConnection1.IsOpen()) OpenDataDb(InstallDir + "/data.mdb");
  if (DownloadDir.empty()) DownloadDir = InstallDir + "/MyData";
  downloadCentre_->ShowInitPlaceholder(*this);
  downloadCentre_->InitDownloadCentre(InstallDir, DownloadDir, "", "3", SettingsFile);
  // Guides are taken once the resumption step has run (as after the login and portal).
  connect(&downloadCentre_->Core(), &harrowen::DownloadCore::resumptionEnded, this,
          [this] { downloadCentreReady_ = true; });
  downloadCentre_->SetupTaskGrid();
}

void TMainForm::Timer9Timer() {
  Timer9.stop();
  if (guideOpener_) guideOpener_->Timer9Timer(PendingGuidePath);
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
  if (PopupReader) win::StartProcess(WithoutTrailingBlanks(ReaderCommand), {document}, false);
}

void TMainForm::ShowNoticeLater(const std::string& title, const std::string& text,
                                const std::string& clickTarget) {
  TraceNotice(title, text, clickTarget);
  Notices->ShowNoticeLater(title, text, clickTarget);
}
