// The piece window of BitTorrent tasks, and their suspension and re-creation.
#include "swarmlet/piece_window.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "common/ascii_case.h"
#include "common/exception_text.h"
#include "swarmlet/swarmlet_ctrl.h"
#include "swarmlet/swarmlet_log.h"

namespace swarmlet {

namespace {

using Clock = std::chrono::steady_clock;

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

bool IsRealPeer(const bt::PeerInfo& peer) {
  return peer.downloaded > kRealPeerBytes && !Contains(kxw::ToAsciiUpper(peer.client), "URL") &&
         !Contains(kxw::ToAsciiLower(peer.client), "seed");
}

void CSwarmletCtrl::StartPieceWindowTimer() {
  piece_window_running_ = true;
  piece_window_timer_.start(kPieceWindowPeriodMs);
}

void CSwarmletCtrl::StopPieceWindowTimer() {
  piece_window_running_ = false;
  piece_window_timer_.stop();
  restart_timer_.stop();
}

void CSwarmletCtrl::ScheduleRestarts() {
  std::optional<Clock::time_point> next;
  for (const BtTask& task : table_.bt) {
    if (task.handle == 0 && task.restart_at && (!next || *task.restart_at < *next))
      next = task.restart_at;
  }
  if (!next) {
    restart_timer_.stop();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
  restart_timer_.start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
}

void CSwarmletCtrl::RestartDueTasks() {
  const Clock::time_point now = Clock::now();
  try {
    for (BtTask& task : table_.bt) {
      if (task.handle != 0 || !task.restart_at || *task.restart_at > now) continue;
      task.restart_at.reset();
      RecreateBtTask(task);
    }
  } catch (...) {
    qCDebug(lcSwarmlet) << "a suspended task was not created again:"
                        << kxw::CurrentExceptionText().c_str();
  }
  ScheduleRestarts();
}

void CSwarmletCtrl::PieceWindowTimerProc() {
  try {
    for (BtTask& task : table_.bt) {
      if (task.handle != 0) {
        StepPieceWindow(task);
        WatchStall(task);
      }
    }
  } catch (...) {
    // The rest of the table waits for the next tick.
    qCDebug(lcSwarmlet) << "the piece window stopped:" << kxw::CurrentExceptionText().c_str();
  }
  if (piece_window_running_) piece_window_timer_.start(kPieceWindowPeriodMs);
}

void CSwarmletCtrl::StepPieceWindow(BtTask& task) {
  const int state = BtState(task.handle);
  if (state == bt::kFinished && task.piece_window != kAllPiecesWanted) {
    WidenPieceWindow(task);
  } else if (state == bt::kDownloading && !task.good_peer) {
    task.good_peer = SeesRealPeer(task.handle);
  }
}

void CSwarmletCtrl::WidenDueWindows() {
  if (!piece_window_running_) return;
  try {
    for (BtTask& task : table_.bt) {
      if (task.handle != 0 && task.piece_window != kAllPiecesWanted &&
          BtState(task.handle) == bt::kFinished)
        WidenPieceWindow(task);
    }
  } catch (...) {
    // The timer's next tick looks again.
    qCDebug(lcSwarmlet) << "a window was not widened:" << kxw::CurrentExceptionText().c_str();
  }
}

void CSwarmletCtrl::WidenPieceWindow(BtTask& task) {
  const int pieces = bt_.Downloader_GetPieceCount(task.handle);
  task.piece_window += kPieceWindowStep;
  WantLeadingPieces(task.handle, task.piece_window);
  // The tick looks for a real peer only while the task downloads; a window that widens
  // faster than the tick looks once more here.
  if (task.piece_window == kSuspendAtWindow && !task.good_peer)
    task.good_peer = SeesRealPeer(task.handle);
  if (task.piece_window == kSuspendAtWindow && task.good_peer) {
    task.bytes_at_suspension = bt_.Downloader_GetDownloadedBytes(task.handle);
    SuspendBtTask(task);
    task.restart_at = Clock::now() + kRestartPause;
    ScheduleRestarts();
  }
  if (task.piece_window >= pieces) task.piece_window = kAllPiecesWanted;
}

void CSwarmletCtrl::WatchStall(BtTask& task) {
  if (task.handle == 0) return;  // suspended this tick
  const Clock::time_point now = Clock::now();
  const std::int64_t received = bt_.Downloader_GetReceivedBytes(task.handle);
  if (BtState(task.handle) != bt::kDownloading || received != task.received) {
    task.received = received;
    task.received_at = now;
    task.calls_again = 0;
    return;
  }
  if (now - task.received_at < kStallTime) return;
  const auto peers = bt_.GetDownloaderPeerInfoList(task.handle);
  if (peers && std::any_of(peers->begin(), peers->end(),
                           [](const bt::PeerInfo& peer) { return peer.lets_ask; })) {
    qCDebug(lcSwarmlet) << "a task received nothing for" << kStallTime.count()
                        << "s from peers that let it ask, created afresh:"
                        << task.torrent_path.c_str();
    SuspendBtTask(task);
    RecreateBtTask(task);
    task.received = -1;
    return;
  }
  // No peer to wait for (none connected, or none lets it ask): a peer that refused its calls
  // while it held an old connection may take them now, and the trackers may know others.
  const auto wait = std::min<std::chrono::seconds>(
      kStallTime * (1 << std::min(task.calls_again, 5)), kLongestCallAgainWait);
  if (now - task.received_at < wait) return;
  qCDebug(lcSwarmlet) << "a task received nothing for" << wait.count()
                      << "s and no peer lets it ask, it calls its peers again:"
                      << task.torrent_path.c_str();
  bt_.Downloader_CallPeersAgain(task.handle);
  task.received_at = now;
  ++task.calls_again;
}

bool CSwarmletCtrl::SeesRealPeer(bt::Handle handle) {
  const auto peers = bt_.GetDownloaderPeerInfoList(handle);
  if (!peers) return false;
  bool seen = false;
  for (const bt::PeerInfo& peer : *peers) seen = IsRealPeer(peer) || seen;
  return seen;
}

void CSwarmletCtrl::SuspendBtTask(BtTask& task) {
  if (task.handle == 0) return;
  if (!bt_.Downloader_IsPaused(task.handle)) bt_.Downloader_Pause(task.handle);
  bt_.Downloader_Release(task.handle, false);
  task.handle = 0;
}

// The web seeds are not added again: the progress tick adds them if the task crawls.
void CSwarmletCtrl::RecreateBtTask(BtTask& task) {
  const bt::Handle handle =
      bt_.Downloader_Initialize(task.torrent_path, task.save_folder, task.name);
  if (handle == 0) {
    task.recreate_failed = true;
    return;
  }
  task.files = BtFiles(handle);
  bt_.Downloader_SetDownloadSequence(handle, true);
  const int limit = task.piece_window == kAllPiecesWanted ? bt_.Downloader_GetPieceCount(handle)
                                                          : task.piece_window;
  // The priorities are in place before it starts, as when the task was added.
  WantLeadingPieces(handle, limit);
  bt_.Downloader_Resume(handle);
  task.handle = handle;
}

}  // namespace swarmlet
