// Which spread workers run: the foreground worker of the spread on display (its pages, its
// fit image and its maximum-zoom image) and at most one background worker (the fit image
// and its cache file of the next spread ahead that has none), chained by their ready
// messages; the page turn with its take-over of a background run; and the stops before
// another document or the close. No widgets: the reading view is reached through
// SpreadHost.
//
// Everything here runs on the main thread, which never waits for a worker's step: a turn
// cancels the runs of the spreads it leaves and lets them end by themselves, and the run
// of the new spread starts once a place is free. At most two workers run at once (a
// cancelled run still counts until it has ended). Only the stops wait for the workers.
// Workers hand their end messages and their images to the host, which queues them for the
// main thread.
#pragma once

#include <QImage>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "reader/document/reader_state.h"
#include "reader/pages/page_data_source.h"
#include "reader/spreads/spread_worker.h"

namespace pagrin {

class SpreadHost {
 public:
  virtual ~SpreadHost() = default;
  // Called on a worker's thread at the end of its run: queue OnRunEnded(ticket, outcome)
  // for the main thread (a done run's message is the ready message).
  virtual void PostRunEnded(const ReadyTicket& ticket, RunOutcome outcome) = 0;
  // Called on a worker's thread: the fit image of the spread on display as drawn so far.
  virtual void PostSpreadImage(const ReadyTicket& ticket, const QImage& image) = 0;
  // Both pages of the spread have arrived (the document's count advances).
  virtual bool IsSpreadDownloaded(int spreadIndex) = 0;
};

class SpreadScheduler {
 public:
  static constexpr QRgb kBackgroundColour = 0xFFF7F3F7;  // BackgroundColour: 247, 243, 247
  static constexpr int kMaxWorkers = 2;
  // Ended runs' threads kept before the oldest is joined.
  static constexpr std::size_t kRetiredKept = 16;

  SpreadScheduler(ReaderState& state, const PageDataSource& source, SpreadHost& host);
  // Stops and joins every worker.
  ~SpreadScheduler();
  SpreadScheduler(const SpreadScheduler&) = delete;
  SpreadScheduler& operator=(const SpreadScheduler&) = delete;

  // The bit depth of the cache bitmap files (the display's, taken by the view).
  void SetCacheBitmapBits(int bits) { cacheBits_ = bits; }

  // The geometry of the spread images now: view size, gap, zoom factors, background.
  ViewGeometry Geometry() const;
  RenderCacheSettings CacheSettings() const;
  // A render context for the main thread: `display` shows a buffer at once.
  SpreadContext MainThreadContext(SpreadRecord& spread,
                                  std::function<void(const QImage&)> display) const;

  // A document's first spread is about to be shown: messages of earlier runs are stale.
  void BeginDocument();
  // The first spread of a document: its foreground run (open, fit, maximum zoom) starts,
  // and shows its fit image page by page through the host.
  void StartForeground(SpreadRecord& spread);
  // Starts a run of the spread for the current document and turn; false while a run of the
  // spread is still going or kMaxWorkers runs are going.
  bool StartSpreadWorker(SpreadRecord& spread, SpreadSteps steps);

  // Stops and joins the workers of every spread of the document; their messages go stale.
  void StopAllWorkers();

  // Handles the end of a run: drops those of another document; joins the ended thread; a
  // done run of this turn chains the background (after its spread, cyclically, the next
  // spread that has no fit cache file and has not been tried gets its fit run when it has
  // arrived; a spread whose worker runs is never chosen; a candidate that has not arrived
  // ends the search); a waiting foreground run starts once a place is free.
  void OnRunEnded(const ReadyTicket& ticket, RunOutcome outcome);

  // The page turn to CurrentSpreadIndex (set by the caller), without waiting for any worker:
  // the runs of the previous and the background spread are cancelled (each ends at its next
  // test and releases its spread itself; an idle one is released here). The target becomes
  // current in the fit state. When no worker runs on it, `show` is called with it (it may
  // draw the target's fit cache file); otherwise its run goes on (a background run taken
  // over) or ends soon (a cancelled one). The target's foreground run (open, fit, maximum
  // zoom) starts as soon as the target is free and a place is.
  void TurnToSpread(const std::function<void(SpreadRecord& target)>& show);

  bool IsWorkerRunning(const SpreadRecord& spread) const { return spread.gate.IsRunning(); }
  // The current spread's foreground run waits for a place (or for an earlier run to end).
  bool IsForegroundWaiting() const { return pendingForeground_ != nullptr; }
  // Waits at most `limit` for the spread's run to end; true when none runs.
  bool WaitForWorker(const SpreadRecord& spread, std::chrono::milliseconds limit) const;

  // Whether a worker's message belongs to the document and turn now shown.
  bool IsCurrentTicket(const ReadyTicket& ticket) const;
  // Whether it belongs to the document now shown.
  bool IsCurrentDocument(const ReadyTicket& ticket) const { return ticket.document == document_; }

  // Workers whose threads run now, and the most that ever ran at once.
  int LiveWorkers() const { return live_.load(); }
  int PeakWorkers() const { return peak_.load(); }

 private:
  WorkerEnvironment Environment(int spreadIndex, bool foreground);
  // Takes the thread of the spread's ended run into the retired ones (false while the run
  // goes on). A worker that has posted its end may still need a while to leave its thread
  // (its DjVu context goes with it), and a background worker gets little time on a busy
  // machine: the main thread never joins it then, only once many later runs have ended,
  // or at a stop.
  bool Retire(SpreadRecord& spread);
  void JoinRetired(std::size_t keep);
  SpreadRecord* SpreadAt(int index) const;
  // Cancels the spread's run (it releases the spread itself) or, when none runs, releases it.
  void LetGo(SpreadRecord& spread);
  // Starts the waiting foreground run, or chains the background, when a place is free.
  void Pump();
  // The next background spread after `fromIndex`, cyclically.
  void ChooseBackground(int fromIndex);

  ReaderState& state_;
  const PageDataSource& source_;
  SpreadHost& host_;
  int cacheBits_ = 24;
  std::uint64_t document_ = 1;
  std::uint64_t turn_ = 1;
  SpreadRecord* pendingForeground_ = nullptr;  // the current spread, until its run starts
  int chainFrom_ = -1;  // a done run of this turn whose background choice waits for a place
  std::vector<std::thread> retired_;  // ended runs' threads, not yet joined
  std::atomic<int> live_{0};
  std::atomic<int> peak_{0};
};

}  // namespace pagrin
