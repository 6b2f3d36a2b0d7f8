// The Swarmlet control: runs BitTorrent tasks on a bt::Engine and HTTP tasks on an
// httpftp::Engine, keeps them in its task table and reports them every three seconds in one
// progress text (RunDownInfo). Each control owns its engines, its timers and its table, so
// several controls in one process never touch each other's tasks.
#pragma once

#include <QTimer>

#include <cstdint>
#include <deque>
#include <string>

#include "platform/bt/engine.h"
#include "platform/com/com.h"
#include "platform/httpftp/engine.h"
#include "swarmlet/single_fetch.h"
#include "swarmlet/swarmlet_interface.h"
#include "swarmlet/swarmlet_settings.h"
#include "swarmlet/task_table.h"

namespace swarmlet {

// Period of the progress report.
inline constexpr int kProgressPeriodMs = 3000;

class CSwarmletCtrl : public com::Unknown, public _DSwarmlet {
 public:
  explicit CSwarmletCtrl(SwarmletSettings settings = {});
  ~CSwarmletCtrl() override;
  CSwarmletCtrl(const CSwarmletCtrl&) = delete;
  CSwarmletCtrl& operator=(const CSwarmletCtrl&) = delete;

  void* QueryInterface(std::string_view iid) override;

  void AboutBox() override;
  std::int32_t InitP2P(const std::string& Par1, const std::string& Par2, const std::string& Par3,
                       const std::string& Par4) override;
  std::int32_t ExitP2P(const std::string& Par1, const std::string& Par2) override;
  std::int32_t SetPtopProxy(const std::string& m_host, std::int32_t m_port,
                            const std::string& m_userName, const std::string& m_password,
                            std::int32_t m_proxyTypeSel, const std::string& bak1,
                            const std::string& bak2) override;
  std::string AddRwHttpBt(const std::string& strUrl, const std::string& ToFile,
                          const std::string& Par1, const std::string& Par2, const std::string& Par3,
                          const std::string& Par4, std::string* RetuPar1, std::string* RetuPar2,
                          std::string* RetuPar3, std::string* RetuPar4,
                          const std::string& strTorrent1, const std::string& strTorrent2,
                          const std::string& strTorrent3, const std::string& strTorrent4,
                          const std::string& strTorrent5, const std::string& strTorrent6,
                          const std::string& strHttp1, const std::string& strHttp2,
                          const std::string& strHttp3, const std::string& strHttp4,
                          const std::string& strHttp5, const std::string& strHttp6) override;
  std::string HttpDownFile(const std::string& strUrl, const std::string& ToFile,
                           const std::string& strPath, const std::string& strDownTempFile,
                           const std::string& Par1, const std::string& Par2, std::string* strRetu1,
                           std::string* strRetu2) override;

  std::int32_t StopRw(const std::string& nHande) override;
  std::int32_t Resum_Rw(const std::string& nHande) override;
  std::int32_t DeleteRw_File(const std::string& nHande) override;
  std::int32_t DeleteRw(const std::string& strSN, std::int32_t Par1) override;
  std::string GetRwInfoVal(const std::string& strSN) override;

  std::string HttpDownBtTorFile(const std::string& strUrl, const std::string& ToFile,
                                const std::string& strPath, const std::string& strDownTempFile,
                                const std::string& Par1, const std::string& Par2,
                                std::string* strRetu1, std::string* strRetu2) override;
  void HttpDownBtTorFileQZR_Strar() override;
  std::string GetINFOHASH(const std::string& FileName, std::string* strRetu1,
                          const std::string& Par1, const std::string& Par2, std::string* strRetu2,
                          std::string* strRetu3) override;
  std::int32_t Up_StartDownFile(const std::string& strUrl, const std::string& strSaveFileName,
                                const std::string& strSaveFileName_Temp, const std::string& strBak1,
                                const std::string& strBak2, std::int32_t lBak1,
                                std::int32_t lBak2) override;
  std::int32_t Up_CancelCurrDown(const std::string& strPar1, std::int32_t lPar1) override;

  std::string Gethtof_strUrl() override { return htof_strUrl_; }
  void Sethtof_strUrl(const std::string& value) override { htof_strUrl_ = value; }
  std::string Gethtof_ToFile() override { return htof_ToFile_; }
  void Sethtof_ToFile(const std::string& value) override { htof_ToFile_ = value; }
  std::string Gethtof_strPath() override { return htof_strPath_; }
  void Sethtof_strPath(const std::string& value) override { htof_strPath_ = value; }
  std::string Gethtof_strDownTempFile() override { return htof_strDownTempFile_; }
  void Sethtof_strDownTempFile(const std::string& value) override { htof_strDownTempFile_ = value; }
  std::string Gethtof_Par1() override { return htof_Par1_; }
  void Sethtof_Par1(const std::string& value) override { htof_Par1_ = value; }
  std::string Gethtof_Par2() override { return htof_Par2_; }
  void Sethtof_Par2(const std::string& value) override { htof_Par2_ = value; }

  std::int32_t AddRw(const std::string& strUrl, const std::string& ToFile, const std::string& Par1,
                     const std::string& Par2, const std::string& Par3, std::int32_t Par4) override;
  std::int32_t ResumRw() override;
  std::string AddRw2(const std::string& strUrl, const std::string& ToFile, const std::string& Par1,
                     const std::string& Par2, const std::string& Par3, const std::string& Par4,
                     std::string* RetuPar1, std::string* RetuPar2, std::string* RetuPar3,
                     std::string* RetuPar4) override;
  std::string GetRw_Info(const std::string& nHande) override;
  void HttpDownBtTorFileQZR(const std::string& strUrl, const std::string& ToFile,
                            const std::string& strPath, const std::string& strDownTempFile,
                            const std::string& Par1, const std::string& Par2) override;

  com::ConnectionPoint<_DSwarmletEvents>& Events() override { return events_; }

 private:
  // Adding tasks (task_adding.cpp).
  std::string AddBtTask(const std::string& strUrl, const std::string& ToFile,
                        const std::string& Par1, const std::string& Par2, const std::string& Par3,
                        std::string* RetuPar1, std::string* RetuPar2, std::string* RetuPar3,
                        std::string* RetuPar4, const std::string& strTorrent1,
                        const std::string& strTorrent2, const std::string& strTorrent3);
  std::string AddHttpTask(const std::string& strUrl, const std::string& ToFile,
                          const std::string& Par1, const std::string& Par2, std::string* RetuPar1,
                          std::string* RetuPar2, std::string* RetuPar3, std::string* RetuPar4);
  // Starts downloading `url` into folder/fileName, the URL itself as referring address; a
  // file larger than `maxBytes` fails (-1: any size). 0 when the engine does not take it.
  httpftp::Handle StartHttpDownload(const std::string& url, const std::string& fileName,
                                    const std::string& folder, const std::string& stateFile,
                                    std::int64_t maxBytes = -1);
  // Adds each http(s) URL of a "#C#"-joined list as a web seed.
  void AddWebSeeds(bt::Handle handle, const std::string& webSeeds);
  // The full paths of the downloader's files.
  std::vector<std::string> BtFiles(bt::Handle handle);
  // Wants pieces below `limit` and no others.
  void WantLeadingPieces(bt::Handle handle, int limit);

  // The progress report (progress_tick.cpp).
  void StartProgressTimer();
  void StopProgressTimer();
  void ProgressTick();
  // The progress text of the table as it stands.
  std::string BuildProgressText();
  std::string BtTaskEntry(std::size_t slot, BtTask& task);
  std::string HttpTaskEntry(std::size_t slot, const HttpTask& task);
  // The engine's state number of a downloader; a torrent with every piece reads as 5
  // (every wanted piece present), like one whose wanted pieces are all there.
  int BtState(bt::Handle handle);

  // The piece window (piece_window.cpp).
  void StartPieceWindowTimer();
  void StopPieceWindowTimer();
  // One tick: widens the window of every task whose wanted pieces are all present,
  // suspends a task when its window reaches 16 after a real peer was seen, and looks for real
  // peers.
  void PieceWindowTimerProc();
  // Sets the restart timer for the earliest pending re-creation (stops it when none is).
  void ScheduleRestarts();
  // Re-creates the suspended tasks whose pause is over, then schedules the next.
  void RestartDueTasks();
  void StepPieceWindow(BtTask& task);
  // Widens the window of every running task whose wanted pieces are all present, without
  // waiting for the timer's tick. Run when the engine tells that a downloader may have its
  // wanted pieces.
  void WidenDueWindows();
  // Adds four pieces to the task's window; suspends the task when its window reaches 16
  // after a real peer was seen.
  void WidenPieceWindow(BtTask& task);
  // Creates a downloading task afresh when it has received nothing for kStallTime though a
  // peer lets it ask (has pieces it wants and has it unchoked): its connections went stale (a
  // peer that keeps a connection open and never answers on it). The new downloader calls its
  // peers again. One that no peer lets ask (none connected: a peer refused its calls while it
  // held an old connection) calls the peers it knows and asks its trackers again, after
  // kStallTime and then after twice the wait before, up to kLongestCallAgainWait.
  void WatchStall(BtTask& task);
  // True when a real peer is among the downloader's peers.
  bool SeesRealPeer(bt::Handle handle);
  // Releases the task's downloader keeping its files; the row keeps everything else.
  void SuspendBtTask(BtTask& task);
  // Creates the task's downloader afresh from its row (it continues from the data on disk)
  // with the pieces of its window wanted; marks the task failed when that cannot be done.
  void RecreateBtTask(BtTask& task);

  // Task control by task id (task_control.cpp).
  std::int32_t EndTask(const std::string& id, bool delete_files);
  std::string BuildBtStatusReport(bt::Handle handle);

  // The single-file fetch (single_fetch.cpp).
  void StartFetch(const FetchTexts& texts);
  void TorrentFetchTimerProc();
  // Ends the pending fetch: releases its download (the file stays) and fires its event.
  // Called from the fetch poll only, so the event never fires inside a call of the host.
  void EndFetch(bool ok);
  // Ends the pending fetch without an event: its download is released, the file stays.
  void DropFetch();
  // Fires On_DTorr_Err for the oldest fetch that a newer one replaced; one per turn of the
  // event loop, so that a handler that starts the next fetch never makes the control
  // recurse or keep the loop from other work. A fetch that the handler starts replaces the
  // pending one without owing it an event: a host that restarts on every error would
  // otherwise be owed events for ever.
  void FireReplacedFetchError();
  // The info hash of a torrent file; empty when it is none.
  std::string InfoHashOfFile(const std::string& file);

  // The update download (update_download.cpp).
  // Ends the update download after its last state, firing its event; called by the tick.
  void PollUpdateDownload();
  // Releases a running update download without an event.
  void ReleaseUpdateDownload(bool delete_file);

  const SwarmletSettings settings_;
  bt::Engine bt_;
  httpftp::Engine http_;
  SwarmTaskTable table_;

  std::string default_folder_;
  std::string startup_text_;
  std::string third_startup_text_;
  bool bt_enabled_ = false;
  bool engines_started_ = false;  // between InitP2P and ExitP2P

  std::string htof_strUrl_, htof_ToFile_, htof_strPath_, htof_strDownTempFile_, htof_Par1_,
      htof_Par2_;
  SingleFetch fetch_;
  // Fetches that a newer one replaced while they were pending, oldest first: each still owes
  // its host On_DTorr_Err, which fires from the event loop.
  std::deque<FetchTexts> replaced_fetches_;
  bool firing_replaced_ = false;  // inside the host's handler of such an event
  UpdateDownload update_;

  com::ConnectionPoint<_DSwarmletEvents> events_;
  // Last, so that they go first: no tick can run while the rest is being destroyed. Each is
  // single-shot and started again at the end of its tick, so no tick runs inside another.
  QTimer progress_timer_;
  bool progress_running_ = false;
  QTimer piece_window_timer_;
  bool piece_window_running_ = false;
  QTimer restart_timer_;  // the next re-creation of a suspended task
  QTimer fetch_timer_;
  QTimer replaced_fetch_timer_;
};

}  // namespace swarmlet
