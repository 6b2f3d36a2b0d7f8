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
// cancelled run still counts until it has ended), on the two long-lived threads of the
// scheduler's pool, made with the scheduler (before any document is ready) with their DjVu
// contexts. Only the stops wait for the workers. The step zoom's window is composed by the
// spread's worker too. Workers hand their end messages and their images to the host, which
// queues them for the main thread.
#pragma once

#include <QImage>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "reader/document/reader_state.h"
#include "reader/pages/page_data_source.h"
#include "reader/spreads/spread_worker.h"
#include "reader/spreads/step_zoom.h"
#include "reader/spreads/worker_pool.h"

namespace pagrin {

class SpreadHost {
 public:
  virtual ~SpreadHost() = default;
  // Called on a worker's thread at the end of its run: queue OnRunEnded(ticket, outcome)
  // for the main thread (a done run's message is the ready message).
  virtual void PostRunEnded(const ReadyTicket& ticket, RunOutcome outcome) = 0;
  // Called on a worker's thread: the fit image of the spread on display as drawn so far.
  virtual void PostSpreadImage(const ReadyTicket& ticket, const QImage& image) = 0;
  // Called on a worker's thread: the step-zoom window asked for by ComposeStepZoom.
  virtual void PostStepZoomWindow(const StepZoomWindow& window) = 0;
  // Both pages of the spread have arrived (the document's count advances).
  virtual bool IsSpreadDownloaded(int spreadIndex) = 0;
};

class SpreadScheduler {
 public:
  static constexpr QRgb kBackgroundColour = 0xFFF7F3F7;  // BackgroundColour: 247, 243, 247
  static constexpr int kMaxWorkers = SpreadWorkerPool::kThreads;

  SpreadScheduler(ReaderState& state, const PageDataSource& source, SpreadHost& host);
  // Stops every worker and joins the pool's threads.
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

  // Stops the workers of every spread of the document and waits at most kStopWait for their
  // ends; their messages go stale. A run that has not ended by then (stuck in a decoder) is
  // left to end by itself: its record is set aside, kept until the run has ended, and a
  // fresh record of the same pages takes its place in the document.
  void StopAllWorkers();
  static constexpr std::chrono::milliseconds kStopWait{2000};

  // Handles the end of a run: drops those of another document; a done run of this turn
  // chains the background (after its spread, cyclically, the next
  // spread that has no fit cache file and has not been tried gets its fit run when it has
  // arrived; a spread whose worker runs is never chosen; a candidate that has not arrived
  // ends the search); a waiting foreground run starts once a place is free.
  void OnRunEnded(const ReadyTicket& ticket, RunOutcome outcome);

  // The page turn to CurrentSpreadIndex (set by the caller), without waiting for any worker:
  // the runs of the previous and the background spread are cancelled (each ends at its next
  // test and releases its spread itself; an idle one is released by a run without steps, on
  // a worker's thread, as soon as a place is free). The target becomes
  // current in the fit state. When no worker runs on it, `show` is called with it (it may
  // draw the target's fit cache file); otherwise its run goes on (a background run taken
  // over) or ends soon (a cancelled one). The target's foreground run (open, fit, maximum
  // zoom) starts as soon as the target is free and a place is. A step-zoom window asked for
  // and not yet composed is dropped.
  void TurnToSpread(const std::function<void(SpreadRecord& target)>& show);

  // Asks for the current spread's step-zoom window (see step_zoom.h) and returns at once:
  // the spread's running worker composes it at its next safe point, or a run of its own
  // does (as soon as a place is free); the host gets it by PostStepZoomWindow. A newer
  // request replaces one not yet taken. DropStepZoom forgets one not yet taken.
  void ComposeStepZoom(const StepZoomRequest& request);
  void DropStepZoom() { stepZoom_.Clear(); }

  bool IsWorkerRunning(const SpreadRecord& spread) const { return spread.gate.IsRunning(); }
  // The current spread's foreground run waits for a place (or for an earlier run to end).
  bool IsForegroundWaiting() const { return pendingForeground_ != nullptr; }
  // Waits at most `limit` for the spread's run to end; true when none runs.
  bool WaitForWorker(const SpreadRecord& spread, std::chrono::milliseconds limit) const;

  // Whether a worker's message belongs to the document and turn now shown.
  bool IsCurrentTicket(const ReadyTicket& ticket) const;
  // Whether it belongs to the document now shown.
  bool IsCurrentDocument(const ReadyTicket& ticket) const { return ticket.document == document_; }

  // Runs going (until they have ended with their spreads), and the most that ever went at
  // once.
  int LiveWorkers() const { return places_.load(); }
  int PeakWorkers() const { return peak_.load(); }
  // No run goes and every run's end has been posted.
  bool IsAtRest() const { return unposted_.load() == 0; }
  // The pool's threads that have made their DjVu contexts.
  int ReadyThreads() const { return pool_.ReadyThreads(); }

 private:
  WorkerEnvironment Environment(int spreadIndex, bool foreground, bool chains);
  bool StartRun(SpreadRecord& spread, SpreadSteps steps, bool chains);
  // Whether the spread's run has ended (its marks may be read).
  static bool IsFree(const SpreadRecord& spread) { return !spread.gate.IsRunning(); }
  bool PlaceFree() const { return places_.load() < kMaxWorkers; }
  SpreadRecord* SpreadAt(int index) const;
  // Cancels the spread's run (it releases the spread itself) or, when none runs and it holds
  // pages or images, has a cancelled run without steps release it (now, or once a place is
  // free). The main thread never releases a spread in a turn.
  void LetGo(SpreadRecord& spread);
  static bool HoldsPagesOrImages(const SpreadRecord& spread);
  // Starts the release runs of spreads left while no place was free.
  void ReleaseLeftSpreads();
  // Starts the waiting foreground run, or a run for a step-zoom window asked for, or the
  // release of a spread left, or chains the background, when a place is free.
  void Pump();
  // The next background spread after `fromIndex`, cyclically.
  void ChooseBackground(int fromIndex);
  // Puts the record of spread `index`, whose run goes on, aside (see StopAllWorkers).
  void SetAside(std::size_t index);

  ReaderState& state_;
  const PageDataSource& source_;
  SpreadHost& host_;
  int cacheBits_ = 24;
  std::uint64_t document_ = 1;
  std::uint64_t turn_ = 1;
  SpreadRecord* pendingForeground_ = nullptr;  // the current spread, until its run starts
  int chainFrom_ = -1;  // a done run of this turn whose background choice waits for a place
  std::vector<SpreadRecord*> toRelease_;  // spreads left, to be released once a place is free
  StepZoomMailbox stepZoom_;
  std::atomic<int> places_{0};    // runs that have not yet ended with their spread
  std::atomic<int> unposted_{0};  // runs whose end is not yet posted
  std::atomic<int> peak_{0};
  // Records whose runs did not end within a stop; dropped once every run has ended.
  std::vector<std::unique_ptr<SpreadRecord>> setAside_;
  // Last: its threads end before anything they use.
  SpreadWorkerPool pool_;
};

}  // namespace pagrin
