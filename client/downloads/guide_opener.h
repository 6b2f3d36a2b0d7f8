// The guide queue and the guide opener: guide paths handed over by a second start (or the
// command line) wait in the queue until its timer fires; the opener reads a guide file,
// checks it (a guide without a BookID is refused) and dispatches it by its type marker. The
// file-download branch writes the download record and opens a finished issue at once, or adds an
// HTTP task to the download centre. The torrent and digital-edition branches are handed to the
// host.
//
// Main thread only. The opener belongs to the main window; the records and the download
// core must outlive it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/message.h"

namespace harrowen {

class DownloadCore;
class DownloadRecords;

inline constexpr char kGuideFormatError[] = "打开失败，文件格式有误！";
inline constexpr char kGuideQueueBusy[] = "上次提交的任务还在处理中......,请稍候再提交新任务!";
inline constexpr char kGuideTaskRunning[] = "此任务已经在下载，请到下载中心查看详情！";
inline constexpr char kRunDownloadedProgram[] =
    "此作品是从网络下载的程序文件:\n%1\n确定要运行它吗？";

// What the opener needs of the main window.
// Every hook is required (RequireHooks); the message view may be null.
struct GuideHost {
  win::MessageView* messages = nullptr;        // over the main window (else the core's)
  std::function<bool()> loginPanelShown;       // requests are ignored meanwhile
  std::function<void()> bringForward;          // show, restore and raise the main window
  std::function<void()> armAfterRead;          // the after-read timer (Timer5)
  std::function<std::string()> downloadDir;    // DownloadDir
  std::function<std::string()> readerCommand;  // ReaderCommand (program, one blank)
  // The torrent (fields 1-8) and digital-edition (fields 1-7) branches.
  std::function<void(const std::vector<std::string>&)> startTorrentGuide;
  std::function<void(const std::vector<std::string>&)> startDigitalEditionGuide;
};

class GuideOpener {
 public:
  // Throws UnwiredHook when a hook of `host` is missing.
  GuideOpener(GuideHost host, DownloadRecords& records, DownloadCore& core);

  // The queue timer's handler: opens `pendingPath` under the busy guard and empties it; a
  // path that comes while another is being opened gets the busy warning and is dropped.
  void Timer9Timer(std::string& pendingPath);
  bool Busy() const { return busy_; }

  void OpenGuideFile(const std::string& path);
  void StartGuideDownload(const std::string& url, const std::string& bookName,
                          const std::string& bookId, const std::string& bookProtAdd,
                          const std::string& bookType, const std::string& jsBzKwUrl,
                          const std::string& guideCopy, bool runFile);

  // The local file of the latest file-download request.
  const std::string& CurrentLocalFile() const { return currentLocalFile_; }

 private:
  win::MessageView& Messages();
  void Warn(const char* text);
  // Tells the user that the guide at `path` cannot be used; the trace names `cause`.
  void Refuse(const std::string& path, const std::string& cause);
  void OpenFileDownloadGuide(const std::string& path, const std::vector<std::string>& fields);

  GuideHost host_;
  DownloadRecords& records_;
  DownloadCore& core_;
  bool busy_ = false;
  std::string currentLocalFile_;
};

}  // namespace harrowen
