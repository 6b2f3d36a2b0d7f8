// The worker of one spread: a run on one of the pool's threads that opens the spread's pages
// and renders its images (the fit image for a background spread, the maximum-zoom image for
// the spread on display), in steps between which it tests its cancel field, waits while the
// main thread has asked it to pause and composes the step-zoom window asked for. Background
// runs go on the pool's below-normal thread.
#pragma once

#include <QImage>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "reader/document/spread_record.h"
#include "reader/pages/page_data_source.h"
#include "reader/pages/spread_images.h"
#include "reader/spreads/render_cache.h"
#include "reader/spreads/step_zoom.h"
#include "reader/spreads/worker_pool.h"

namespace pagrin {

// What a worker's messages belong to: the document and the page turn during which its run
// started, and its spread. Messages of an earlier document or turn are stale.
struct ReadyTicket {
  std::uint64_t document = 0;
  std::uint64_t turn = 0;
  int spreadIndex = -1;
  // The run had steps of its own (a run that only composed a step-zoom window had none): a
  // done one chains the background.
  bool chains = true;
};

enum class RunOutcome {
  kDone,
  kCancelled,  // the cancel field was set
  kFailed,     // a step threw
};

// What a run needs besides its record; taken on the main thread when the run starts.
struct WorkerEnvironment {
  const PageDataSource* source = nullptr;
  ViewGeometry view;
  RenderCacheSettings cache;
  const std::atomic<int>* currentSpreadIndex = nullptr;    // CurrentSpreadIndex
  const std::atomic<bool>* readyPostingEnabled = nullptr;  // ReadyPostingEnabled
  ReadyTicket ticket;
  // Background runs go below normal priority; the run of the spread on display, which the
  // reader waits for, does not.
  bool belowNormalPriority = true;
  // Hands a task to an idle thread of the pool (none: the run does all its work itself).
  std::function<bool(std::function<void()>)> runAside;
  // The step-zoom window asked for, composed at a safe point (none: never).
  StepZoomMailbox* stepZoom = nullptr;
  // These three are called on the worker's thread and must hand over to the main thread.
  std::function<void(const ReadyTicket&, RunOutcome)> postEnded;
  std::function<void(const ReadyTicket&, const QImage&)> display;
  std::function<void(const ReadyTicket&, const StepZoomWindow&)> postStepZoom;
  // Called once the run has ended with the spread, before its end is posted: its place is
  // free for the next run.
  std::function<void()> onFinished;
  // The run's last act, after its end is posted.
  std::function<void()> onEnd;
};

// The render context of a spread: its page source, the PDF lock, the geometry, its cancel
// and state fields, and the writing of its cache files. Display, current-spread test and
// safe point are left to the caller.
SpreadContext SpreadRenderContext(SpreadRecord& spread, const PageDataSource& source,
                                  const ViewGeometry& view, const RenderCacheSettings& cache);

// Starts a run with the steps on one of the pool's threads; sets state -1. False (and
// nothing started) while an earlier run of the spread still runs or the pool has no place.
bool StartSpreadWorker(SpreadRecord& spread, SpreadSteps steps, WorkerEnvironment environment,
                       SpreadWorkerPool& pool);

// The run: takes the spread lock, runs the steps, composes a step-zoom window still asked
// for, releases a spread that is not on display (or was cancelled: its state becomes 4),
// gives the lock back, ends the run and, while ready posting is on, posts its end with the
// outcome (the ready message when done).
void SpreadWorkerProc(SpreadRecord& spread, WorkerEnvironment environment);

// The steps of one run: early maximum zoom from its cache file, open, fit, maximum zoom;
// the cancel field is tested (and the safe point passed) before each step and after each
// page. A step that throws ends the run as failed; the state then stays as it was.
RunOutcome RunSpreadSteps(SpreadRecord& spread, const SpreadContext& context);

// Ends the spread's run: sets cancel, lifts a pause and waits at most `limit` until the run
// has ended with the spread. True when no run goes (any more).
bool StopSpreadWorker(SpreadRecord& spread, std::chrono::milliseconds limit);

// Frees the decoded pages, the page images and the four buffers, clearing their marks; the
// cache files stay known. Only while no worker runs on the spread, or by the worker.
void ReleaseSpread(SpreadRecord& spread);

// The main thread's hold on a spread: pauses its worker at the next safe point (or waits
// for its end) and owns the spread's pages and images until the hold goes, when the worker
// goes on.
class SpreadHold {
 public:
  explicit SpreadHold(SpreadRecord& spread);
  ~SpreadHold();
  SpreadHold(const SpreadHold&) = delete;
  SpreadHold& operator=(const SpreadHold&) = delete;

 private:
  SpreadRecord& spread_;
};

}  // namespace pagrin
