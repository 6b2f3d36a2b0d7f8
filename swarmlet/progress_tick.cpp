// The progress report: every three seconds one text describing every live task, fired as
// RunDownInfo. The same tick completes BitTorrent tasks that have every byte, adds the web
// seeds of restarted tasks that crawl, and ends the update download.
#include "common/exception_text.h"
#include "swarmlet/progress_text.h"
#include "swarmlet/swarmlet_ctrl.h"
#include "swarmlet/swarmlet_log.h"

namespace swarmlet {

void CSwarmletCtrl::StartProgressTimer() {
  progress_running_ = true;
  progress_timer_.start(kProgressPeriodMs);
}

void CSwarmletCtrl::StopProgressTimer() {
  progress_running_ = false;
  progress_timer_.stop();
}

// The timer is single-shot and started again only after the event has returned, so a tick
// never runs inside another, and a host that calls ExitP2P from its handler stops it.
void CSwarmletCtrl::ProgressTick() {
  const std::string text = BuildProgressText();
  const auto count = static_cast<std::int32_t>(table_.bt.size());
  try {
    PollUpdateDownload();
    events_.Fire([&](_DSwarmletEvents& sink) { sink.RunDownInfo(text, count); });
  } catch (...) {
    // A host's handler failed; the report goes on at the next tick.
    qCDebug(lcSwarmlet) << "the progress report failed:" << kxw::CurrentExceptionText().c_str();
  }
  if (progress_running_) progress_timer_.start(kProgressPeriodMs);
}

std::string CSwarmletCtrl::BuildProgressText() {
  std::string text;
  for (std::size_t slot = 0; slot < table_.bt.size(); ++slot) {
    const BtTask& task = table_.bt[slot];
    if (task.handle == 0 && !task.recreate_failed && !task.stopped_while_suspended) continue;
    AppendEntry(text, [&] { return BtTaskEntry(slot, table_.bt[slot]); });
  }
  for (std::size_t slot = 0; slot < table_.http.size(); ++slot) {
    const HttpTask& task = table_.http[slot];
    if (task.handle <= 100 && !task.start_failed) continue;
    AppendEntry(text, [&] { return HttpTaskEntry(slot, task); });
  }
  return text;
}

std::string CSwarmletCtrl::BtTaskEntry(std::size_t slot, BtTask& task) {
  BtProgress progress;
  progress.slot = slot;
  if (task.handle == 0) {  // stopped while suspended, or it could not start again
    progress.downloaded = task.bytes_at_suspension;
    progress.percent = BtPercent(progress.downloaded, task.total_size);
    progress.state = task.stopped_while_suspended ? bt::kPaused : bt::kFailed;
    return BtEntry(progress);
  }
  progress.downloaded = bt_.Downloader_GetDownloadedBytes(task.handle);
  progress.percent = BtPercent(progress.downloaded, task.total_size);
  if (progress.percent == 100 && task.piece_window != kAllPiecesWanted) {
    WantLeadingPieces(task.handle, bt_.Downloader_GetPieceCount(task.handle));
    task.piece_window = kAllPiecesWanted;
    task.good_peer = true;
    task.restart_at.reset();
  }
  const int state = BtState(task.handle);
  progress.speed = bt_.Downloader_GetDownloadSpeed(task.handle);
  if (CountSlowTick(task, static_cast<int>(progress.percent), progress.speed, state) &&
      !task.web_seeds.empty()) {
    AddWebSeeds(task.handle, task.web_seeds);
  }
  progress.state = (state == bt::kFinished && progress.percent < 100) ? bt::kDownloading : state;
  return BtEntry(progress);
}

std::string CSwarmletCtrl::HttpTaskEntry(std::size_t slot, const HttpTask& task) {
  HttpProgress progress;
  progress.slot = slot;
  if (task.handle <= 100) {  // the engine never took this task
    progress.file_size = httpftp::kUnknownSize;
    progress.state = httpftp::kFailed;
    return HttpEntry(progress);
  }
  progress.file_size = http_.Downloader_GetFileSize(task.handle);
  progress.downloaded = http_.Downloader_GetDownloadedSize(task.handle);
  progress.percent = TruncatePercent(http_.Downloader_GetPercentDone(task.handle));
  progress.speed = http_.Downloader_GetSpeed(task.handle);
  progress.state = http_.Downloader_GetState(task.handle);
  return HttpEntry(progress);
}

int CSwarmletCtrl::BtState(bt::Handle handle) {
  const int state = bt_.Downloader_GetState(handle);
  return state == bt::kSeeding ? bt::kFinished : state;
}

}  // namespace swarmlet
