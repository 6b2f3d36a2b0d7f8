// The data and program updates. The login reply may name two archives: the data update is
// downloaded and installed before the portal starts (the portal waits for it); the program
// update is downloaded ten seconds after the portal start-up began, alongside the portal.
// Both go through the Swarmlet control's single update download into the install folder.
//
// Entry points for the login and the portal start-up:
//   StartDataUpdate(url)         from the login reply, instead of entering the portal: the
//                                portal is entered once the archive is downloaded and
//                                extracted (whatever the extraction gave); a failed
//                                download leads to offline mode with the message.
//   ScheduleProgramUpdate(url)   from the portal start-up: the program archive is fetched ten
//                                seconds later and installed silently.
//
// A watchdog ends a wait that no end event would ever end (a download that stopped moving,
// an engine handle lost): after the stall limit the download is cancelled and the failure
// path taken.
//
// A downloaded archive is extracted, and its updater started, on a worker thread, so the
// window keeps answering; the portal is entered back on the main thread once it is done,
// after the user was told of an installed data update.
//
// Main thread only; the control's events arrive on it. The control must outlive the flow.
#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class _DSwarmlet;

namespace harrowen {

inline constexpr char kUpdatingData[] = "正在更新数据，请稍候...";
inline constexpr char kUpdateFailed[] = "更新数据失败，请检查代理设置是否正确。";

inline constexpr char kDataUpdatedTitle[] = "数据更新";
inline constexpr char kDataUpdatedText[] = "数据已更新。";
// The note that a data update may bring (GBK), shown to the user once it is installed.
inline constexpr char kDataUpdateNote[] = "default/UpDataNote.txt";

// What the updates need of the login and the main window; every hook is required
// (RequireHooks).
struct UpdateHost {
  std::function<void(const std::string&)> setStatus;  // the login box's status line
  std::function<void()> enterPortal;                  // TMainForm::EnterPortal
  std::function<void()> enterOffline;                 // offline mode
  // A data update was installed: the user is told, with its note (kDataUpdatedText when it
  // brought none), just before the portal is entered.
  std::function<void(const std::string& title, const std::string& text)> dataUpdated;
};

// How long a running update download may go without growing, and at most in all.
struct UpdateWatchdogLimits {
  int pollMs = 5000;
  int stallMs = 120000;
  int totalMs = 3600000;
};

class UpdateFlow : public QObject {
  Q_OBJECT

 public:
  UpdateFlow(_DSwarmlet* control, std::string installDir, UpdateHost host,
             UpdateWatchdogLimits limits = {});
  ~UpdateFlow() override;

  void StartDataUpdate(const std::string& url);
  void ScheduleProgramUpdate(const std::string& url);
  // UpSoftTimer7's handler: starts the program update.
  void UpSoftTimer7Timer();

  // The control's three end events of the update download.
  void UpdateDownloaded();
  void UpdateDownloadFailed();
  void UpdateFileMissing();

  // True while an update runs: its download, then its extraction.
  bool Running() const { return running_; }
  // 取消登录: the running download or extraction is cancelled (an extraction installs
  // nothing) and the flow ends without taking either path (the login goes offline by itself).
  void CancelUpdate();

  std::string InstallDir;
  std::string ProgramUpdateUrl;
  bool UpdateIsProgram = false;
  // The archives' password (a setting of the install tree, UpdateArchivePassword).
  std::string ArchivePassword;
  QTimer UpSoftTimer7;  // one-shot, 10,000 ms

 private:
  class EventSink;
  void StartDownload(const std::string& url, const char* archive, const char* state);
  void WatchdogTick();
  void Ended();
  // The worker's end: run `run` of the flow has extracted its archive when `installed` (and
  // started its updater when it brought one); `note` is the note a data update brought.
  void Unpacked(int run, bool installed, const std::string& note);
  void JoinWorker();

  _DSwarmlet* control_;
  UpdateHost host_;
  UpdateWatchdogLimits limits_;
  std::unique_ptr<EventSink> sink_;
  std::uint32_t sinkCookie_ = 0;
  bool running_ = false;
  int run_ = 0;  // counts the updates started, so that a late worker's end is told apart
  std::thread worker_;
  std::atomic<bool> stopWorker_ = false;
  QTimer watchdog_;
  std::string watchedFile_;
  std::int64_t watchedSize_ = -1;
  int idleMs_ = 0;
  int totalMs_ = 0;
};

}  // namespace harrowen
