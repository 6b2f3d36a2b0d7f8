// The control's work, apart from its widgets: start-up from HxDown.INI and the hand-over file,
// the link list, the page analysis, the download queue with its scheduler and watchdog, and
// the page markers and document pack. The form (TQZRHxDown) only presents this state and
// forwards the user's clicks; tests drive it without a window.
//
// Threads: everything runs on the thread that created the object, which must run a Qt event
// loop (the timers, Swarmlet's progress report and the analysis reply arrive through it).
// The object owns its Swarmlet and Listrel controls, created by class id; the events go to
// the connection point the control class gives it, which outlives it.
#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fetchwell/fetchwell_interface.h"
#include "fetchwell/hxdown_settings.h"
#include "fetchwell/link_list.h"
#include "fetchwell/page_records.h"
#include "fetchwell/record_poster.h"
#include "listrel/listrel_interface.h"
#include "platform/com/com.h"
#include "swarmlet/swarmlet_interface.h"

namespace fetchwell {

// Columns of the queue grid.
enum QueueColumn : int {
  kColName = 0,
  kColLink,
  kColFileName,
  kColSize,
  kColDone,
  kColPercent,
  kColSpeed,
  kColState,
  kColTaskId,
  kColSeconds,
  kQueueColumns
};

// Row states (column 7).
inline constexpr const char* kStateRunning = "正在下载";
inline constexpr const char* kStatePaused = "暂停";
inline constexpr const char* kStateStopped = "停止";
inline constexpr const char* kStateFailed = "失败";
inline constexpr const char* kStateFinished = "完成";
inline constexpr const char* kStateUnknown = "未知";
inline constexpr const char* kStateSkipped = "跳过";

// Told when the shell opens nothing: + the file's or the folder's name; + the path.
inline constexpr char kNoProgramForFile[] = "没有可以打开该文件的程序：";
inline constexpr char kNoProgramForFolder[] = "没有可以打开该文件夹的程序：";
inline constexpr char kOpenMissing[] = "文件不存在：";

struct QueueRow {
  std::array<std::string, kQueueColumns> cells;
  bool released = false;  // its task was ended once it had finished
};

// Questions only the user can answer. The form answers them with its dialogs; without one,
// the analysis prompt counts as "否" and no link is added.
class UserPrompts {
 public:
  virtual ~UserPrompts() = default;
  // The prompt TQZRHxDownAbout: true for "是"; `dontAsk` holds its check box (in and out).
  virtual bool AskUseSpider(bool& dontAsk) { return false; }
  // The input box for a link added by hand; nothing when cancelled.
  virtual std::optional<std::string> AskLink(const std::string& title, const std::string& prompt,
                                             const std::string& initial) {
    return std::nullopt;
  }
};

class HxDownLogic : public QObject, private _DSwarmletEvents {
  Q_OBJECT

 public:
  struct Environment {
    std::string installDir;    // where HxDown.INI, TB.INI and mupdfurl.INI are
    std::string handOverPath;  // the hand-over file
    // Opens a file or folder through the shell (the pack opens in the reader); empty: the
    // desktop's, which tells the user when nothing opens it.
    std::function<void(const std::string&)> openWithShell;
  };

  // Runs the form's creation: clears the state and arms the start-up (Timer1, 300 ms).
  HxDownLogic(Environment environment, com::ConnectionPoint<IQZRHxDownEvents>& events,
              QObject* parent = nullptr);
  // Stops all work (StopAll).
  ~HxDownLogic() override;

  void SetPrompts(UserPrompts* prompts) { prompts_ = prompts ? prompts : &noPrompts_; }

  // --- State the form shows -------------------------------------------------------------
  const UserSettings& user() const { return settings_.user; }
  const HxDownSettings& settings() const { return settings_; }
  const PageInfo& page() const { return page_; }
  const LinkList& links() const { return list_; }
  const std::vector<LinkRow>& linkRows() const { return linkRows_; }
  const std::vector<QueueRow>& queue() const { return queue_; }
  const FileType& currentType() const { return currentType_; }
  const std::vector<std::string>& log() const { return log_; }
  // The text of the last page the analysis request returned.
  const std::string& replyText() const { return replyText_; }
  const std::string& label1() const { return label1_; }
  bool button1Enabled() const { return !linkRows_.empty(); }
  bool analysisPanelVisible() const { return analysisPanelVisible_; }
  int activePage() const { return activePage_; }
  const std::string& downloadFolder() const { return downloadFolder_; }
  const std::string& indexPath() const { return indexPath_; }
  const std::string& markerBase() const { return markerBase_; }
  int finishedRowCount() const { return finishedRowCount_; }
  bool repliesClosed() const { return repliesClosed_; }
  _DSwarmlet* swarmlet() const { return swarmlet_; }

  // --- The user's changes -----------------------------------------------------------------
  // A click of one of CheckBox1..6 or a key in Edit1: the new settings; arms Timer6 when they
  // differ.
  void SetUserSettings(const UserSettings& user);
  // A row check box.
  void SetRowTicked(std::size_t row, bool ticked);

  // --- Handlers (also driven directly by tests) -------------------------------------------
  void Timer1Timer();   // start-up
  void Timer2Timer();   // hide the analysis panel
  void Timer3Timer();   // scheduler
  void Timer4Timer();   // watchdog and end of downloads
  void Timer5Timer();   // build the document pack
  void Timer6Timer();   // write the settings back
  void Timer7Timer();   // "Full" and "Dsp" host markers
  void Timer8Timer();   // start downloading after an analysis
  void Button1Click();  // start downloading
  void Button2Click();  // add a link by hand
  void Button3Click();  // start the analysis
  void Button4Click();  // show or hide the analysis panel
  void Button5Click();  // open the document pack
  // The page the analysis request returned.
  void CppWebBrowser1DocumentComplete(const ReplyPage& page);
  // Swarmlet's progress text.
  void Swarmlet1RunDownInfo(const std::string& text);
  // Queue menu on the selected queue row (from 1).
  void N1Click(int row);   // start current task
  void N2Click(int row);   // stop current task
  void N7Click(int row);   // skip this file
  void N5Click();          // start all
  void N6Click();          // stop all
  void N9Click();          // open folder
  void N10Click(int row);  // open file
  // Stops the timers, the requests and the downloads and deletes the hand-over files.
  void StopAll();

  // The number of listed links for `extension` (fills the link rows).
  int FillLinkGrid(const std::string& extension);
  // Tries the file types from the first; true when one listed links.
  bool ListFirstFileType();

  QTimer& timer(int n) { return *timers_[static_cast<std::size_t>(n - 1)]; }
  // The wait for the analysis reply, and its end without a reply.
  QTimer& analysisTimer() { return analysisTimer_; }
  void AnalysisTimedOut();

 signals:
  void linksChanged();
  void queueChanged();
  void logChanged();
  void settingsChanged();
  void pageChanged();
  void panelChanged();

 private:
  void RunDownInfo(const std::string& InfoText, std::int32_t RwCount) override;

  void StartDownloading(bool afterAnalysis);
  // Sends the analysis; `forDownload` when a start of downloading asked for it, whose links
  // are then downloaded should the analysis give none.
  void StartAnalysis(bool forDownload);
  // The analysis gave no links: `reason` is logged, and the page's own links are downloaded
  // when a start of downloading asked for it.
  void AnalysisWithoutLinks(const std::string& reason);
  void FillQueue();
  void StartQueue();
  bool StartTask(std::size_t index);
  int CountRunningTasks() const;
  int FindWaitingRow() const;
  void SkipRow(QueueRow& row);
  // Queue row `row` (from 1) when it has a task that is neither finished nor skipped.
  QueueRow* UnfinishedTaskRow(int row);
  void OpenReaderIfDue();
  // Writes the host marker named by the marker base and `suffix`.
  void HostMarker(const char* suffix);
  std::string QueueFilePath(const QueueRow& row) const;
  void Log(const std::string& line);
  void LogFailure(const std::string& line);
  void ArmSettingsWrite();
  void Fire(const std::function<void(IQZRHxDownEvents&)>& call);
  // Opens a file (as a document) or a folder through the desktop; when nothing opens it, or it
  // is missing, the user is told.
  void OpenWithShell(const std::string& path);
  void ShowInformation(const std::string& text);

  Environment env_;
  com::ConnectionPoint<IQZRHxDownEvents>& events_;
  UserPrompts noPrompts_;
  UserPrompts* prompts_ = &noPrompts_;

  std::string settingsPath_;
  HxDownSettings settings_;
  PageInfo page_;
  LinkList list_;
  std::string markerBase_;
  FileType currentType_;
  std::vector<LinkRow> linkRows_;
  std::vector<QueueRow> queue_;
  std::vector<std::string> log_;
  std::string replyText_;
  std::string label1_ = "提示：找到0个PDF下载链接";
  bool analysisPanelVisible_ = false;
  int activePage_ = 0;
  bool repliesClosed_ = false;
  int timer7Tag_ = 0;
  int finishedRowCount_ = 0;
  bool readerMomentPassed_ = false;
  bool readerOpened_ = false;
  std::string downloadFolder_;
  std::string engineFolder_;
  std::string indexPath_;

  com::Object swarmletObject_;
  _DSwarmlet* swarmlet_ = nullptr;
  std::uint32_t swarmletCookie_ = 0;
  com::Object listrelObject_;
  _DListrel* listrel_ = nullptr;
  RecordPoster analysisBrowser_;  // CppWebBrowser1
  RecordPoster sharingBrowser_;   // CppWebBrowser2
  std::array<QTimer*, 8> timers_{};
  QTimer analysisTimer_;
  // The page's listed links while an analysis asked for by a start of downloading runs.
  struct ListedLinks {
    LinkList list;
    std::vector<LinkRow> rows;
    FileType type;
  };
  std::optional<ListedLinks> fallback_;
};

// How long the analysis may take to answer before the page's own links are used.
inline constexpr int kAnalysisWaitMs = 20000;

// The install folder: $KXW_INSTALL_DIR, else the default value of SOFTWARE\KXWSoft when that
// key exists, else the folder of the running program.
std::string FindInstallDir();

}  // namespace fetchwell
