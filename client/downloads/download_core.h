// The download centre's logic, without widgets: the Swarmlet control through which every
// download runs (created by class id), the running tasks (the task grid's rows, newest
// first), the finished list, the keys known after the start-up's resumption, the report
// counter, and the record operations that finish tasks. The window TBT_Form only presents
// it; tests drive it directly.
//
// Main thread only: the control's events arrive on it from the control's timer. The core
// owns the control and its event sink; the set-up, the record store and the notices belong to
// the host and must outlive the core.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/base/client_setup.h"
#include "client/downloads/download_folders.h"
#include "client/downloads/download_records.h"
#include "client/downloads/task_rows.h"
#include "platform/com/com.h"
#include "platform/win/message.h"

class _DSwarmlet;

namespace harrowen {

// The title and date of a task whose guide names none.
inline constexpr char kUnknown[] = "未知";

inline constexpr char kNoticeStartTitle[] = "Tessaly-下载中心提示";
inline constexpr char kNoticeDoneTitle[] = "Tessaly-下载完成提示";
// + title and date: the download failed while the reader waited for it, which was closed.
inline constexpr char kReaderClosedHead[] = "下载失败，阅读器已关闭：\n\r\n\r";
inline constexpr char kSetupFailed[] = "启动程序时出现异常,程序运行失败!";
// + one title a line: finished tasks whose records could not be marked finished.
inline constexpr char kRecordsNotFinishedHead[] =
    "以下作品已经下载,但下载记录无法写入数据文件data.mdb,我的刊物中它们没有标为完成:";

// Notices to the user about downloads, shown later by the main window: a title, a text and
// the file that a click on the notice opens (may be empty).
class DownloadNotices {
 public:
  virtual ~DownloadNotices() = default;
  virtual void ShowNoticeLater(const std::string& title, const std::string& text,
                               const std::string& clickTarget) = 0;
};

// What the core asks of the main window, which hands it over when it attaches the download
// centre (before any task can start). Every hook is required: SetHooks checks them.
struct DownloadCoreHooks {
  // Starts the reader on a document being downloaded (the main window's OpenInReader).
  std::function<void(const std::string& document)> openInReader;
  // A task failed (its state became 失败) while the reader may wait for its document: the
  // handler closes a reader started on it and tells the user.
  std::function<void(const std::string& document, const std::string& title)> taskFailed;
  // The resumption at start-up: answers the number of guides and torrents it resumed.
  std::function<int()> resume;
};

class DownloadCore : public QObject {
  Q_OBJECT

 public:
  // Creates the control by class id; without it every task operation answers false.
  // `setup` gives the install folder, the download folder, the settings file and whether the
  // tasks resumed at start-up keep running (StartAutoDown), as the settings last loaded them.
  // `messages` shows the messages that belong to no window (the user's only way in from the
  // downloads, which show nothing themselves).
  DownloadCore(const ClientSetup& setup, DownloadRecords& records, DownloadNotices& notices,
               win::MessageView& messages);
  ~DownloadCore() override;

  // Throws UnwiredHook when one of them is missing.
  void SetHooks(DownloadCoreHooks hooks);

  // The messages that belong to no window.
  win::MessageView& Messages() { return messages_; }
  // The paths and settings that the core reads.
  const ClientSetup& Setup() const { return setup_; }

  _DSwarmlet* Control() const { return control_; }

  // Set-up: folders from the install folder's TB.INI, empty lists, counter 0, the engines
  // started on the download folder. Shows the set-up error message when the engines cannot be
  // started.
  void InitDownloadCentre(const std::string& engineText, const std::string& maxDaysText);
  bool EnginesStarted() const { return enginesStarted_; }
  void ReadFolders(const std::string& tbIni);
  // Empties the task rows; then Timer2 (50 ms) and Timer1 (1,000 ms) run the resumption.
  void SetupTaskGrid();
  void Timer1Timer();
  // The end: the engines stop (tasks keep their files), then the lists are freed.
  void ExitP2P();
  void FreeTaskLists();

  // Adds a task unless its key runs already (its row becomes the selected one) or has
  // finished since start-up. True when a task was added (as the newest row).
  bool AddBtTask(const std::string& torrent, const std::string& targetName,
                 const std::string& saveFolder, const std::string& webSeeds, std::string title,
                 std::string date, std::string* outFileName, std::string* outInfoHash);
  bool AddHttpTask(const std::string& url, const std::string& fileName,
                   const std::string& downloadFolder, const std::string& stateFile,
                   const std::string& title, const std::string& date, const std::string& bookId,
                   const std::string& guideCopy);

  // The control's progress report: rows updated, finished tasks recorded and moved to the
  // finished list, notices, the stop-all after a start-up that resumed tasks.
  void RunDownInfo(const std::string& InfoText);
  // Every task row stopped (全部停止).
  void StopAllTasks();

  // The task menu's changes of single rows (index into Rows()) and of the finished list.
  void SetRowState(std::size_t row, const char* word);
  void RemoveRow(std::size_t row);
  // Removes the first finished task of `key`; false when there is none.
  bool TakeFinished(const std::string& key, TaskRow* taken);
  // A task whose record could not be written: when it finishes it is told as not recorded,
  // never as 下载完成.
  void SetUnrecorded(const std::string& key) { unrecordedKeys_.insert(key); }
  // The folder that a task was added with; empty for an unknown task id.
  std::string SaveFolderOf(const std::string& taskId) const;

  // State, read by the window and the tests.
  const std::vector<TaskRow>& Rows() const { return rows_; }
  const std::vector<TaskRow>& FinishedList() const { return finished_; }
  bool IsFinishedKey(const std::string& key) const;
  bool IsKnownKey(const std::string& key) const { return knownKeys_.count(key) > 0; }
  int ReportCounter = 0;
  int MaxDays = 3;
  DownloadFolders Folders;

  QTimer Timer1;  // resumption, one-shot 1,000 ms
  QTimer Timer2;  // end of the set-up, one-shot 50 ms

 signals:
  // The rows changed (a task added, a report handled).
  void rowsChanged();
  // A row (index into Rows()) is to be selected: a task asked for again.
  void rowSelected(int row);
  // Timer2 fired: the window hides, sizes and centres itself.
  void setupEnded();
  // Timer1 has run the resumption: the advertising panel starts.
  void resumptionEnded();

 private:
  class EventSink;
  int FindKey(const std::string& key) const;
  void AddStartNotice(const std::string& title, const std::string& date,
                      const std::string& document);
  // Records the row finished; a title whose record was not written goes to `unrecorded`.
  void FinishRow(const TaskRow& row, std::string& noticeText, std::string& clickTarget,
                 std::string& unrecorded);

  const ClientSetup& setup_;
  DownloadRecords& records_;
  DownloadNotices& notices_;
  win::MessageView& messages_;
  com::Object object_;
  _DSwarmlet* control_ = nullptr;
  std::unique_ptr<EventSink> sink_;
  std::uint32_t sinkCookie_ = 0;
  DownloadCoreHooks hooks_;

  std::vector<TaskRow> rows_;
  std::vector<TaskRow> finished_;
  std::set<std::string> finishedKeys_;
  std::set<std::string> knownKeys_;
  std::set<std::string> unrecordedKeys_;
  // The state file of each HTTP task, tidied when it finishes.
  std::map<std::string, std::string> stateFiles_;
  // The save folder of each task, by task id.
  std::map<std::string, std::string> saveFolders_;
  bool enginesStarted_ = false;
};

}  // namespace harrowen
