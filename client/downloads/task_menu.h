// What acts on single tasks and documents of the download centre: the task grid's commands
// (open the file, start, stop, delete with its files, open the download folder, start all,
// stop all), deleting a task by its key (the library uses it too), and starting the reader
// on a document that may still be downloading.
//
// Main thread only. The core and the records belong to the download centre and outlive the
// commands. Rows are indices into DownloadCore::Rows(); the grid's empty last row has none,
// and every command on it does nothing.
#pragma once

#include <string>

#include "platform/win/message.h"

namespace harrowen {

class DownloadCore;
class DownloadRecords;

inline constexpr char kReaderWindowText[] = "Tessaly 阅读器";
inline constexpr char kTaskFileMissing[] = "此文件不存在，请稍候再打开！";

// Starts the reader command (program and one blank) on `document`, by argument vector.
void StartReader(const std::string& readerCommand, const std::string& document);

// Ends a reader whose window no longer answers (looking once, closing nothing), then, when
// `popupReader` is on, starts the reader command (program and one blank) on `document`.
// The reader takes over a document that is still downloading, or hands it to its running
// instance.
void OpenInReader(const std::string& readerCommand, bool popupReader, const std::string& document);

// Opens an issue's file through its file type, after ending a hung reader (a pack) or HTML
// reader (anything else); a missing file gets kTaskFileMissing through `messages`.
void OpenIssueFile(const std::string& file, win::MessageView& messages);

class TaskCommands {
 public:
  // `messages`: those of the download centre's window (else the core's).
  TaskCommands(DownloadCore& core, DownloadRecords& records, win::MessageView* messages = nullptr);

  // 打开文件 (and a double click): the row's file through its file type, after ending a hung
  // reader (a pack) or HTML reader (anything else); a missing file gets kTaskFileMissing.
  void OpenTaskFile(int row);
  // 开始任务, 停止任务, 全部开始, 全部停止.
  void StartTask(int row);
  void StopTask(int row);
  void StartAll();
  void StopAll();
  // 删除任务及文件: DeleteTask with the row's task id, key and torrent or guide copy, then
  // the row goes. No question is asked.
  void DeleteTaskRow(int row);
  // 打开目录: the download folder through the shell.
  void OpenDownloadFolder();

  // Drops the task with its downloaded files, its record (by info hash for "B_" ids, else
  // by BookID) and `file` (its torrent or guide copy). Files are deleted only inside the
  // download folder and the guide folder: a task saved elsewhere is dropped with its files
  // kept, and a `file` elsewhere stays.
  void DeleteTask(const std::string& taskId, const std::string& key, const std::string& file);
  // Deletes the task of `key` from the grid or, failing that, from the finished list. True
  // when there was one.
  bool RemoveTaskByKey(const std::string& key);

 private:
  bool IsTaskRow(int row) const;
  bool InsideOwnFolders(const std::string& path, bool orSelf) const;

  DownloadCore& core_;
  DownloadRecords& records_;
  win::MessageView& messages_;
};

}  // namespace harrowen
