// Task control by task id: pausing, resuming and ending tasks, and the status report of a
// BitTorrent task. An id whose slot does not exist gets -1 (an empty text for the report);
// a task that has already ended gets the success value and nothing happens.
#include "swarmlet/status_report.h"
#include "swarmlet/swarmlet_ctrl.h"
#include "swarmlet/task_files.h"
#include "swarmlet/task_id.h"

namespace swarmlet {

namespace {

constexpr std::int32_t kNoSuchTask = -1;

}  // namespace

std::int32_t CSwarmletCtrl::StopRw(const std::string& nHande) {
  const TaskRef ref = ParseTaskId(nHande);
  if (ref.bt) {
    BtTask* task = table_.FindBt(ref.slot);
    if (!task) return kNoSuchTask;
    if (task->handle != 0 && !bt_.Downloader_IsPaused(task->handle)) {
      bt_.Downloader_Pause(task->handle);
    } else if (task->handle == 0 && task->restart_at) {
      // Suspended by the piece window: it stays stopped until it is resumed.
      task->restart_at.reset();
      task->stopped_while_suspended = true;
    }
  } else {
    HttpTask* task = table_.FindHttp(ref.slot);
    if (!task) return kNoSuchTask;
    if (task->handle != 0) http_.Downloader_Stop(task->handle);
  }
  return 1;
}

std::int32_t CSwarmletCtrl::Resum_Rw(const std::string& nHande) {
  const TaskRef ref = ParseTaskId(nHande);
  if (ref.bt) {
    BtTask* task = table_.FindBt(ref.slot);
    if (!task) return kNoSuchTask;
    if (task->handle != 0 && bt_.Downloader_IsPaused(task->handle)) {
      bt_.Downloader_Resume(task->handle);
    } else if (task->handle == 0 && task->stopped_while_suspended) {
      task->stopped_while_suspended = false;
      RecreateBtTask(*task);
    }
  } else {
    HttpTask* task = table_.FindHttp(ref.slot);
    if (!task) return kNoSuchTask;
    if (task->handle != 0) http_.Downloader_Resume(task->handle);
  }
  return 1;
}

std::int32_t CSwarmletCtrl::DeleteRw_File(const std::string& nHande) {
  return EndTask(nHande, true);
}

std::int32_t CSwarmletCtrl::DeleteRw(const std::string& strSN, std::int32_t) {
  return EndTask(strSN, false);
}

// The row stays with a zero handle: the slot is never given to another task, and the task
// leaves the progress text from the next tick on. A suspended task is not re-created.
// Deleting, the files go whatever the task's state (also while the piece window has it
// suspended, or once it has ended keeping them); a file that stays gets kFilesStayed.
std::int32_t CSwarmletCtrl::EndTask(const std::string& id, bool delete_files) {
  const TaskRef ref = ParseTaskId(id);
  bool deleted = true;
  if (ref.bt) {
    BtTask* task = table_.FindBt(ref.slot);
    if (!task) return kNoSuchTask;
    task->restart_at.reset();
    task->recreate_failed = false;
    task->stopped_while_suspended = false;
    if (task->handle != 0) bt_.Downloader_Release(task->handle, delete_files);
    task->handle = 0;
    if (delete_files) deleted = DeleteTaskFiles(task->files, task->save_folder);
  } else {
    HttpTask* task = table_.FindHttp(ref.slot);
    if (!task) return kNoSuchTask;
    if (task->handle != 0) http_.Downloader_Release(task->handle, delete_files);
    task->handle = 0;
    task->start_failed = false;
    if (delete_files && !task->file.empty()) deleted = DeleteTaskFiles({task->file}, {});
  }
  return deleted ? 0 : kFilesStayed;
}

std::string CSwarmletCtrl::GetRwInfoVal(const std::string& strSN) {
  const TaskRef ref = ParseTaskId(strSN);
  if (!ref.bt) return "HTTP Down";
  const BtTask* task = table_.FindBt(ref.slot);
  if (!task || task->handle == 0) return {};
  return BuildBtStatusReport(task->handle);
}

std::string CSwarmletCtrl::BuildBtStatusReport(bt::Handle handle) {
  BtStatusFigures figures;
  figures.info_hash = bt_.Downloader_GetInfoHash(handle);
  figures.piece_count = bt_.Downloader_GetPieceCount(handle);
  figures.piece_size = bt_.Downloader_GetPieceSize(handle);
  figures.upload_speed = bt_.Downloader_GetUploadSpeed(handle);
  figures.uploaded = bt_.Downloader_GetUploadedBytes(handle);
  figures.share_rate = bt_.Downloader_GetShareRate(handle);
  figures.peer_nums = bt_.Downloader_GetPeerNums(handle);
  figures.kernel = bt_.GetKernelInfo();
  figures.peers = bt_.GetDownloaderPeerInfoList(handle);
  const int files = bt_.Downloader_GetFileCount(handle);
  for (int index = 0; index < files; ++index) {
    if (auto path = bt_.Downloader_GetFilePathName(handle, index)) {
      figures.files.push_back({*path, bt_.Downloader_GetFileSize(handle, index)});
    }
  }
  return BtStatusReport(figures);
}

}  // namespace swarmlet
