/*
 * Drives one update at a time through download, watchdog and extraction. StartDataUpdate, or the
 * one-shot program timer, calls StartDownload, which asks the control to fetch the archive into
 * the install folder and starts the watchdog. The control's end events come in through EventSink.
 * They lead either to UpdateDownloaded, which extracts on a worker thread and posts Unpacked back
 * to the flow's thread, or to UpdateDownloadFailed. running_ makes every end path after the first
 * do nothing, and run_ tells a late worker result apart from the current update's. Only a data
 * update reports to the host; a program update ends silently.
 */
#include "client/updates/update_flow.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "client/base/required_hooks.h"
#include "client/updates/update_archive.h"
#include "client/updates/updates_log.h"
#include "common/codepage.h"
#include "common/exception_text.h"
#include "swarmlet/swarmlet_interface.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;

constexpr int kProgramUpdateDelayMs = 10000;

// -1 when the file is missing or unreadable, a value no real size takes.
std::int64_t SizeOf(const std::string& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

// The text of a data update's note, on one line; kDataUpdatedText when there is none.
std::string NoteText(const std::string& file) {
  constexpr std::size_t kMostShown = 400;
  std::ifstream in(file, std::ios::binary);
  std::string gbk(kMostShown, '\0');
  in.read(gbk.data(), static_cast<std::streamsize>(gbk.size()));
  // Cutting to gcount drops the unread zeros: a short file keeps only its bytes, and a missing one
  // gives an empty text and so kDataUpdatedText.
  gbk.resize(static_cast<std::size_t>(in.gcount()));
  std::string text = kxw::FromGbk(kxw::CutGbk(gbk, kMostShown));
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  // Trailing spaces, the replaced line breaks included, are dropped; a text of spaces only becomes
  // empty.
  const std::size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text.empty() ? kDataUpdatedText : text;
}

}  // namespace

// Forwards the control's three end events to the flow it references; the flow's destructor
// unadvises it.
class UpdateFlow::EventSink : public _DSwarmletEvents {
 public:
  explicit EventSink(UpdateFlow& flow) : flow_(flow) {}
  void On_Up_DownFileEnd(const std::string&, const std::string&) override {
    flow_.UpdateDownloaded();
  }
  void On_Up_DownFileError(const std::string&) override {
    qCDebug(lcUpdates, "the update download into %s failed", flow_.watchedFile_.c_str());
    flow_.UpdateDownloadFailed();
  }
  void On_Up_DownFileNonentity(const std::string& url) override {
    qCDebug(lcUpdates, "the update archive %s was not found", url.c_str());
    flow_.UpdateFileMissing();
  }

 private:
  UpdateFlow& flow_;
};

// ArchivePassword reads InstallDir, which works only because InstallDir is declared before it in
// the class.
UpdateFlow::UpdateFlow(_DSwarmlet* control, std::string installDir, UpdateHost host,
                       UpdateWatchdogLimits limits)
    : InstallDir(std::move(installDir)),
      ArchivePassword(UpdateArchivePassword(InstallDir)),
      control_(control),
      host_(std::move(host)),
      limits_(limits),
      sink_(std::make_unique<EventSink>(*this)) {
  RequireHooks("UpdateFlow", {{"setStatus", bool(host_.setStatus)},
                              {"enterPortal", bool(host_.enterPortal)},
                              {"enterOffline", bool(host_.enterOffline)},
                              {"dataUpdated", bool(host_.dataUpdated)}});
  // Without a control no events are advised, and sinkCookie_ stays 0.
  if (control_) sinkCookie_ = control_->Events().Advise(sink_.get());
  UpSoftTimer7.setSingleShot(true);
  UpSoftTimer7.setInterval(kProgramUpdateDelayMs);
  connect(&UpSoftTimer7, &QTimer::timeout, this, &UpdateFlow::UpSoftTimer7Timer);
  watchdog_.setInterval(limits_.pollMs);
  connect(&watchdog_, &QTimer::timeout, this, &UpdateFlow::WatchdogTick);
}

// The stop flag makes a running extraction end with nothing installed, and the join comes before
// the sink is unadvised.
UpdateFlow::~UpdateFlow() {
  stopWorker_ = true;
  JoinWorker();
  if (control_) control_->Events().Unadvise(sinkCookie_);
}

void UpdateFlow::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void UpdateFlow::StartDataUpdate(const std::string& url) {
  UpdateIsProgram = false;
  host_.setStatus(kUpdatingData);
  StartDownload(url, kDataArchive, kDataState);
}

// A non-empty url restarts the ten seconds on each call.
void UpdateFlow::ScheduleProgramUpdate(const std::string& url) {
  ProgramUpdateUrl = url;
  if (!url.empty()) UpSoftTimer7.start();
}

void UpdateFlow::UpSoftTimer7Timer() {
  UpSoftTimer7.stop();
  UpdateIsProgram = true;
  StartDownload(ProgramUpdateUrl, kProgramArchive, kProgramState);
}

// Order matters: any earlier worker is stopped and joined first, the old archive is deleted so the
// watchdog measures only this download's file, and run_ is bumped so an earlier run's Unpacked is
// ignored.
void UpdateFlow::StartDownload(const std::string& url, const char* archive, const char* state) {
  stopWorker_ = true;  // an extraction cancelled before: it installs nothing
  JoinWorker();
  std::error_code ignored;
  watchedFile_ = InstallDir + "/" + archive;
  fs::remove(watchedFile_, ignored);
  running_ = true;
  ++run_;
  watchedSize_ = -1;
  idleMs_ = totalMs_ = 0;
  watchdog_.start();
  std::int32_t handle = 0;
  try {
    if (control_) {
      // Whatever update download the control still runs is cancelled, since it has only one.
      control_->Up_CancelCurrDown("", 0);
      handle =
          control_->Up_StartDownFile(url, archive, InstallDir + "/" + state, InstallDir, "", 0, 0);
    }
  } catch (...) {
    qCDebug(lcUpdates, "the update download of %s was not started: %s", url.c_str(),
            kxw::CurrentExceptionText().c_str());
    handle = 0;
  }
  // A download the engine did not take is never polled and would end no wait: it fails
  // once the caller's step is over.
  if (static_cast<std::uint32_t>(handle) <= 100) {
    qCDebug(lcUpdates, "the download control did not take the update download of %s (%d)",
            url.c_str(), static_cast<int>(handle));
    // Posted with no delay, so the failure path runs after the caller's step; if the update has
    // ended meanwhile, running_ skips it.
    QTimer::singleShot(0, this, [this] {
      if (running_) UpdateDownloadFailed();
    });
  }
}

// With the default limits, 24 ticks of 5000 ms with an unchanged size reach the 120000 ms stall,
// and 720 ticks reach the 3600000 ms total. A file that never appears stays at -1, so it counts as
// stalled too.
void UpdateFlow::WatchdogTick() {
  if (!running_) return watchdog_.stop();
  totalMs_ += limits_.pollMs;
  const std::int64_t size = SizeOf(watchedFile_);
  if (size != watchedSize_) {
    watchedSize_ = size;
    idleMs_ = 0;
  } else {
    idleMs_ += limits_.pollMs;
  }
  if (idleMs_ < limits_.stallMs && totalMs_ < limits_.totalMs) return;
  qCDebug(lcUpdates, "the update download of %s was given up: %s", watchedFile_.c_str(),
          idleMs_ >= limits_.stallMs ? "its file stopped growing" : "it took too long");
  if (control_) control_->Up_CancelCurrDown("", 0);
  UpdateDownloadFailed();
}

// During extraction only the worker is told to stop, since the download is over; otherwise the
// download itself is cancelled. Ended makes any later end event or Unpacked a no-op.
void UpdateFlow::CancelUpdate() {
  if (!running_) return;
  if (worker_.joinable())
    stopWorker_ = true;
  else if (control_)
    control_->Up_CancelCurrDown("", 0);
  Ended();
}

void UpdateFlow::Ended() {
  running_ = false;
  watchdog_.stop();
}

void UpdateFlow::UpdateDownloaded() {
  // A repeated end event, or one arriving while a worker still exists, is ignored.
  if (!running_ || worker_.joinable()) return;
  watchdog_.stop();
  const std::string archive = InstallDir + "/" + (UpdateIsProgram ? kProgramArchive : kDataArchive);
  const std::string updater = UpdateIsProgram ? kProgramUpdater : kDataUpdater;
  // The worker gets copies of everything it needs; the only member it shares with the flow is
  // stopWorker_.
  stopWorker_ = false;
  // Starting the updater forks this large process, which takes a while too: the worker does it.
  worker_ = std::thread([this, run = run_, archive, updater, folder = InstallDir,
                         password = ArchivePassword, data = !UpdateIsProgram] {
    std::vector<std::string> files;
    if (UnpackUpdate(archive, folder, updater, password, &stopWorker_, &files) && !stopWorker_)
      StartUpdater(folder, updater);
    // Nothing counts as installed when no file came or a stop was asked for.
    const bool installed = !files.empty() && !stopWorker_;
    // The note is this update's only when the archive brought it; an archive that installed
    // nothing leaves the folder, an earlier note included, as it was.
    const std::string note = folder + "/" + kDataUpdateNote;
    const bool brought = std::find(files.begin(), files.end(), kDataUpdateNote) != files.end();
    std::error_code ignored;
    if (data && installed && !brought) fs::remove(note, ignored);  // an earlier update's
    const std::string text = installed && data ? NoteText(note) : std::string();
    // Queued to the flow's thread; the captured run lets Unpacked drop a result that belongs to an
    // earlier update.
    QMetaObject::invokeMethod(
        this, [this, run, installed, text] { Unpacked(run, installed, text); },
        Qt::QueuedConnection);
  });
}

void UpdateFlow::Unpacked(int run, bool installed, const std::string& note) {
  // The finished worker is joined first, so that a next update can start its own thread.
  JoinWorker();
  if (run != run_ || !running_) return;
  Ended();
  if (UpdateIsProgram) return;
  if (installed) host_.dataUpdated(kDataUpdatedTitle, note);
  // A data update enters the portal whether or not its archive installed.
  host_.enterPortal();
}

void UpdateFlow::UpdateDownloadFailed() {
  if (!running_) return;
  Ended();
  // A failed program update is silent; a failed data update shows the failure line and goes
  // offline.
  if (UpdateIsProgram) return;
  host_.setStatus(kUpdateFailed);
  host_.enterOffline();
}

void UpdateFlow::UpdateFileMissing() { UpdateDownloadFailed(); }

}  // namespace harrowen
