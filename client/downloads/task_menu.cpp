/*
 * Acts on the download centre's tasks and documents. Each TaskCommands method first checks that
 * the row is a task row, then reads its cells from DownloadCore::Rows(). It changes the row's
 * state or removes the row, and tells the control when there is one. DeleteTask drops the
 * control's task, the record and the torrent or guide copy, deleting files only inside the
 * download and guide folders. RemoveTaskByKey looks in the grid first, then in the core's finished
 * list.
 */
#include "client/downloads/task_menu.h"

#include <filesystem>
#include <optional>

#include "client/base/outside_open.h"
#include "client/downloads/download_core.h"
#include "client/downloads/download_folders.h"
#include "client/downloads/download_records.h"
#include "client/downloads/downloads_log.h"
#include "client/downloads/guide_fetches.h"
#include "client/downloads/guide_file.h"
#include "platform/win/process_start.h"
#include "platform/win/shell.h"
#include "platform/win/window_ops.h"
#include "swarmlet/swarmlet_interface.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;

// Only spaces are stripped, so a command stored as program plus one blank, such as "reader.exe ",
// becomes "reader.exe".
std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The reader's window (the last one whose title holds the reader's name), looking once.
std::optional<win::WindowInfo> ReaderWindow() {
  std::optional<win::WindowInfo> found;
  win::FindWindowsByTitle(kReaderWindowText, false, &found);
  return found;
}

}  // namespace

void StartReader(const std::string& readerCommand, const std::string& document) {
  win::StartProcess(WithoutTrailingBlanks(readerCommand), {document}, false);
}

void OpenInReader(const std::string& readerCommand, bool popupReader, const std::string& document) {
  // The hung-reader check runs even when popupReader is off, so a frozen reader is dealt with
  // either way.
  win::KillWindowIfHung("", "", ReaderWindow());
  if (popupReader) StartReader(readerCommand, document);
}

// A task id must be longer than its two-character prefix: "H_0" (3 characters) passes, while "" or
// a bare "B_" fails. So the grid's empty last row and any out-of-range index make every command
// return at once.
bool TaskCommands::IsTaskRow(int row) const {
  return row >= 0 && row < static_cast<int>(core_.Rows().size()) &&
         core_.Rows()[row][kColTaskId].size() > 2;
}

// DeleteTask passes orSelf true for a task's save folder and false for its torrent or guide copy.
bool TaskCommands::InsideOwnFolders(const std::string& path, bool orSelf) const {
  return IsInsideFolder(path, core_.Setup().DownloadDir, orSelf) ||
         IsInsideFolder(path, core_.Folders.guideFolder, orSelf);
}

// Without `messages` the core's view is bound instead. The reference is taken once, so that view
// must outlive the commands.
TaskCommands::TaskCommands(DownloadCore& core, DownloadRecords& records, win::MessageView* messages)
    : core_(core), records_(records), messages_(messages ? *messages : core.Messages()) {}

void OpenIssueFile(const std::string& file, win::MessageView& messages) {
  std::error_code error;
  // The error_code overload never throws: a path that cannot be checked counts as missing.
  if (!fs::exists(file, error)) {
    messages.ShowMessage(
        {"提示", kTaskFileMissing, win::MessageButtons::kOk, win::MessageIcon::kWarning});
    return;
  }
  // A pack is matched to the reader by its window title, anything else to the HTML reader by class
  // and title.
  if (HasPackExtension(file))
    win::KillWindowIfHung("", "", ReaderWindow());
  else
    win::KillWindowIfHung(kHtmlReaderClass, kHtmlReaderTitle, std::nullopt);
  OpenDocumentOutside(file);
}

void TaskCommands::OpenTaskFile(int row) {
  if (!IsTaskRow(row)) return;
  OpenIssueFile(core_.Setup().DownloadDir + "/" + core_.Rows()[row][kColFileName], messages_);
}

void TaskCommands::StartTask(int row) {
  if (!IsTaskRow(row)) return;
  const std::string id = core_.Rows()[row][kColTaskId];
  // The cell changes even without a control, so the grid shows 正在下载 before any report arrives.
  core_.SetRowState(row, kStateRunning);
  if (core_.Control()) core_.Control()->Resum_Rw(id);
}

void TaskCommands::StopTask(int row) {
  if (!IsTaskRow(row)) return;
  const std::string id = core_.Rows()[row][kColTaskId];
  core_.SetRowState(row, kStateStopped);
  if (core_.Control()) core_.Control()->StopRw(id);
}

void TaskCommands::StartAll() {
  for (int row = 0; row < static_cast<int>(core_.Rows().size()); ++row) StartTask(row);
}

// Delegates to the core rather than calling StopTask per row.
void TaskCommands::StopAll() { core_.StopAllTasks(); }

void TaskCommands::DeleteTaskRow(int row) {
  if (!IsTaskRow(row)) return;
  // The row is copied, and it leaves the grid only after DeleteTask has used its id, key and
  // guide.
  const TaskRow task = core_.Rows()[row];
  DeleteTask(task[kColTaskId], task[kColKey], task[kColGuide]);
  core_.RemoveRow(row);
}

void TaskCommands::OpenDownloadFolder() { OpenFolderOutside(core_.Setup().DownloadDir); }

void TaskCommands::DeleteTask(const std::string& taskId, const std::string& key,
                              const std::string& file) {
  // An id no longer than its prefix stands for no task, so neither the record nor the file is
  // touched.
  if (taskId.size() <= 2) return;
  if (_DSwarmlet* control = core_.Control()) {
    // The control deletes what the task downloaded into the folder it was added with. A file
    // it could not delete stays; the task goes all the same, as the user asked.
    if (InsideOwnFolders(core_.SaveFolderOf(taskId), true)) {
      if (control->DeleteRw_File(taskId) == swarmlet::kFilesStayed)
        qCDebug(lcDownloads, "a file of task %s could not be deleted", taskId.c_str());
    } else
      control->DeleteRw(taskId, 0);
  }
  // The record goes even without a control. The id's prefix picks the key: "B_" ids delete by info
  // hash, others by BookID.
  const bool deleted =
      IsBtTaskId(taskId) ? records_.DeleteTorrentRecord(key) : records_.DeleteHttpRecord(key);
  // A failed record deletion is logged and shown, but the torrent or guide copy below is still
  // removed.
  if (!deleted) {
    qCDebug(lcDownloads) << "the record of the deleted task" << key.c_str()
                         << "was not deleted:" << records_.LastError().c_str();
    messages_.ShowMessage(
        {"提示", kRecordNotDeleted, win::MessageButtons::kOk, win::MessageIcon::kWarning});
  }
  std::error_code error;
  // orSelf is false here, so one of the folders themselves is never removed. The error_code
  // overload keeps a failed removal silent.
  if (InsideOwnFolders(file, false)) fs::remove(file, error);
}

// Keys are compared exactly. Only the first grid row with the key is deleted.
bool TaskCommands::RemoveTaskByKey(const std::string& key) {
  const auto& rows = core_.Rows();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (rows[row][kColKey] != key) continue;
    // The row is announced as selected before it is deleted.
    emit core_.rowSelected(static_cast<int>(row));
    DeleteTaskRow(static_cast<int>(row));
    return true;
  }
  TaskRow finished;
  // TakeFinished takes the entry out of the finished list and hands its row back; since no grid
  // row exists, only DeleteTask runs.
  if (!core_.TakeFinished(key, &finished)) return false;
  DeleteTask(finished[kColTaskId], finished[kColKey], finished[kColGuide]);
  return true;
}

}  // namespace harrowen
