// Construction, start-up, settings and the events of the control's work.
#include "fetchwell/hxdown_logic.h"

#include <filesystem>

#include "common/exception_text.h"
#include "fetchwell/fetchwell_log.h"
#include "platform/win/desktop_open.h"
#include "platform/win/file_types.h"
#include "platform/win/message_box.h"
#include "platform/win/registry.h"
#include "platform/win/shell.h"
#include "platform/win/user_paths.h"

namespace fetchwell {

namespace {

// Interval and kind of Timer1 .. Timer8.
struct TimerDesign {
  int intervalMs;
  bool singleShot;
};
// Entry i configures Timer i+1: Timer1 300 ms, Timer2 and Timer5 3000 ms, Timer3 and Timer4 1000
// ms repeating, Timer6 and Timer7 2000 ms, Timer8 1000 ms. The constructor applies only the
// interval; each single-shot handler stops its own timer first.
constexpr std::array<TimerDesign, 8> kTimers{{{300, true},
                                              {3000, true},
                                              {1000, false},
                                              {1000, false},
                                              {3000, true},
                                              {2000, true},
                                              {2000, true},
                                              {1000, true}}};

}  // namespace

// The override wins when non-empty; otherwise the key's default value (empty when unreadable) goes
// through IniPath, and only when the key is absent is the program's folder used.
std::string FindInstallDir() {
  if (std::string dir = win::InstallDirOverride(); !dir.empty()) return dir;
  if (win::Registry::KeyExists(win::Hive::LocalMachine, "SOFTWARE\\KXWSoft"))
    return IniPath(
        win::Registry::ReadText(win::Hive::LocalMachine, "SOFTWARE\\KXWSoft").value_or(""));
  return win::ProgramDir();
}

HxDownLogic::HxDownLogic(Environment environment, com::ConnectionPoint<IQZRHxDownEvents>& events,
                         QObject* parent)
    : QObject(parent), env_(std::move(environment)), events_(events) {
  // A caller-supplied opener is kept, so tests can observe what would be opened; otherwise the
  // desktop one is installed.
  if (!env_.openWithShell)
    env_.openWithShell = [this](const std::string& path) { OpenWithShell(path); };
  using Handler = void (HxDownLogic::*)();
  constexpr std::array<Handler, 8> handlers{&HxDownLogic::Timer1Timer, &HxDownLogic::Timer2Timer,
                                            &HxDownLogic::Timer3Timer, &HxDownLogic::Timer4Timer,
                                            &HxDownLogic::Timer5Timer, &HxDownLogic::Timer6Timer,
                                            &HxDownLogic::Timer7Timer, &HxDownLogic::Timer8Timer};
  // Timers are parented to this object and freed with it; timer(n) maps to timers_[n - 1].
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    timers_[i] = new QTimer(this);
    timers_[i]->setInterval(kTimers[i].intervalMs);
    connect(timers_[i], &QTimer::timeout, this, handlers[i]);
  }

  analysisTimer_.setSingleShot(true);
  analysisTimer_.setInterval(kAnalysisWaitMs);
  connect(&analysisTimer_, &QTimer::timeout, this, &HxDownLogic::AnalysisTimedOut);

  // The two controls of the form, created by class id.
  swarmletObject_ = com::CreateInstance(swarmlet::kControlClsid);
  swarmlet_ = com::As<_DSwarmlet>(swarmletObject_.get());
  if (swarmlet_) swarmletCookie_ = swarmlet_->Events().Advise(this);
  listrelObject_ = com::CreateInstance(listrel::kControlClsid);
  listrel_ = com::As<_DListrel>(listrelObject_.get());

  // Start-up runs 300 ms later through the event loop, after the constructor returns, so the form
  // can install its prompts first.
  timer(1).start();
}

// StopAll still needs the download control, so unadvising comes after it.
HxDownLogic::~HxDownLogic() {
  StopAll();
  if (swarmlet_) swarmlet_->Events().Unadvise(swarmletCookie_);
}

void HxDownLogic::Fire(const std::function<void(IQZRHxDownEvents&)>& call) {
  events_.Fire([&](IQZRHxDownEvents& sink) {
    try {
      call(sink);
    } catch (...) {
      // A sink's failure never reaches the control's work.
      qCDebug(lcFetchwell) << "an event sink failed:" << kxw::CurrentExceptionText().c_str();
    }
  });
}

// The error_code overloads keep a missing or unreadable path from throwing; anything neither a
// folder nor a regular file is reported as missing.
void HxDownLogic::OpenWithShell(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const bool folder = fs::is_directory(path, error);
  if (!folder && !fs::is_regular_file(path, error)) {
    qCDebug(lcFetchwell, "%s to open is missing", path.c_str());
    return ShowInformation(kOpenMissing + path);
  }
  const std::string untold =
      folder ? kNoProgramForFolder + path : kNoProgramForFile + fs::path(path).filename().string();
  // A downloaded file is opened as a document, never started as a program.
  if (!folder && !win::OpenCommandFor(path).empty()) {
    if (win::OpenDocument(path)) return;
    qCDebug(lcFetchwell, "the program of %s did not start", path.c_str());
    return ShowInformation(untold);
  }
  win::OpenOnDesktop(path, win::DesktopTarget::kFile, this, [this, path, untold](bool opened) {
    if (opened) return;
    qCDebug(lcFetchwell, "no program opens %s", path.c_str());
    ShowInformation(untold);
  });
}

void HxDownLogic::ShowInformation(const std::string& text) {
  win::ShowMessage({"提示", text, win::MessageButtons::kOk, win::MessageIcon::kInformation});
}

void HxDownLogic::ArmSettingsWrite() {
  // Arming an armed timer does not restart it.
  if (!timer(6).isActive()) timer(6).start();
}

void HxDownLogic::SetUserSettings(const UserSettings& user) {
  // An unchanged set of settings arms nothing and emits nothing.
  if (user == settings_.user) return;
  settings_.user = user;
  ArmSettingsWrite();
  emit settingsChanged();
}

void HxDownLogic::Timer6Timer() {
  timer(6).stop();
  WriteSettings(settingsPath_, settings_.user);
}

// Start-up order: show page 0, read the settings, read the hand-over file, report all links, then
// choose between downloading, analysing and asking.
void HxDownLogic::Timer1Timer() {
  timer(1).stop();
  activePage_ = 0;
  emit pageChanged();

  settingsPath_ = env_.installDir + "/HxDown.INI";
  const UserSettings design = DesignUserSettings();
  settings_ = ReadSettings(settingsPath_, env_.installDir);
  // Setting a check box from the file is a click of it when it changes the box.
  const UserSettings& u = settings_.user;
  // Any of these six values differing from the design value arms a write, as a click would.
  if (u.upModi != design.upModi || u.qzrHx != design.qzrHx ||
      u.downEndCloseIe != design.downEndCloseIe || u.qzrHxAutoDown != design.qzrHxAutoDown ||
      u.startDownReader != design.startDownReader || u.startDownMinIE != design.startDownMinIE)
    ArmSettingsWrite();
  emit settingsChanged();

  // LoadPageLinks
  ReadHandOverFile(env_.handOverPath, page_, list_);
  // An empty page-text path leaves the marker base empty, so HostMarker then writes nothing.
  markerBase_ = page_.sourceFile;
  const std::string record = AllLinksRecord(page_, list_);
  const auto count = static_cast<std::int32_t>(list_.links.size());
  Fire([&](IQZRHxDownEvents& sink) { sink.OnAllLinks(record, {}, {}, count); });

  // A type with listed links downloads at once only with auto-download or the page's autoexec
  // flag; otherwise the grid waits for the user.
  if (ListFirstFileType()) {
    if (settings_.user.qzrHxAutoDown || page_.autoexec) Button1Click();
    return;
  }
  if (settings_.user.qzrHx) {
    Button3Click();
    return;
  }
  bool dontAsk = true;  // the prompt's check box is on at design
  if (prompts_->AskUseSpider(dontAsk)) {
    Button3Click();
  } else {
    // Refusing the analysis arms Timer7, which writes the Full and Dsp markers 2 s later.
    timer(7).start();
  }
  // The check box is stored as qzrHx whatever the answer, so a ticked box makes later start-ups
  // analyse without asking even after "否".
  UserSettings changed = settings_.user;
  changed.qzrHx = dontAsk;
  SetUserSettings(changed);
}

// On false, currentType_ is left at the last type tried with no rows; with a type count of 0
// nothing changes.
bool HxDownLogic::ListFirstFileType() {
  for (int n = 0; n < settings_.fileTypeCount; ++n) {
    currentType_ = settings_.fileTypes[static_cast<std::size_t>(n)];
    if (FillLinkGrid(currentType_.linkExtension) > 0) return true;
  }
  return false;
}

int HxDownLogic::FillLinkGrid(const std::string& extension) {
  linkRows_ = ListLinks(list_, extension);
  label1_ = "提示：找到 " + std::to_string(linkRows_.size()) + " 个下载链接";
  emit linksChanged();
  return static_cast<int>(linkRows_.size());
}

void HxDownLogic::SetRowTicked(std::size_t row, bool ticked) {
  // A row index past the end is ignored.
  if (row < linkRows_.size()) linkRows_[row].ticked = ticked;
}

void HxDownLogic::Log(const std::string& line) {
  log_.push_back(line);
  emit logChanged();
}

void HxDownLogic::LogFailure(const std::string& line) {
  Log(line);
  // Only the first failure of the control's life writes the "Full" and "Dsp" markers.
  if (timer7Tag_ == 0) {
    timer7Tag_ = 1;
    timer(7).start();
  }
}

// The engine's row count is ignored; only the text is handled.
void HxDownLogic::RunDownInfo(const std::string& InfoText, std::int32_t) {
  Swarmlet1RunDownInfo(InfoText);
}

// Deletion errors are ignored so shutdown continues; the download control cancels its current task
// and leaves P2P last.
void HxDownLogic::StopAll() {
  for (QTimer* t : timers_) t->stop();
  analysisTimer_.stop();
  analysisBrowser_.Stop();
  sharingBrowser_.Stop();
  std::error_code ignored;
  if (!env_.handOverPath.empty()) std::filesystem::remove(env_.handOverPath, ignored);
  if (!page_.sourceFile.empty()) std::filesystem::remove(page_.sourceFile, ignored);
  if (swarmlet_) {
    swarmlet_->Up_CancelCurrDown({}, 0);
    swarmlet_->ExitP2P({}, {});
  }
}

}  // namespace fetchwell
