/*
 * Starts, runs, stops and releases the render run of one spread. StartSpreadWorker marks the
 * spread's gate as running and hands SpreadWorkerProc to the pool. The proc holds the spread lock
 * for the whole run and builds a context whose safe point lets the main thread pause it and
 * composes a step-zoom window asked for; then it calls RunSpreadSteps. Afterwards it sets the
 * failure marks, releases what a spread off display need not keep, and finishes the gate before
 * calling onFinished, posting the end and calling onEnd, in that order. StopSpreadWorker and
 * SpreadHold act on the same gate and lock from the main thread.
 */
#include "reader/spreads/spread_worker.h"

#include <chrono>

#include "common/exception_text.h"
#include "reader/document/reader_state.h"
#include "reader/spreads/spreads_log.h"

namespace pagrin {
namespace {

// The cancel test between steps and pages, after the safe point.
bool Cancelled(SpreadRecord& spread, const SpreadContext& context) {
  // The safe point comes before the load, so a cancel set while the run was paused there
  // (StopSpreadWorker sets it before resuming) is seen by this same test.
  if (context.safePoint) context.safePoint();
  return spread.cancel.load() != 0;
}

}  // namespace

SpreadContext SpreadRenderContext(SpreadRecord& spread, const PageDataSource& source,
                                  const ViewGeometry& view, const RenderCacheSettings& cache) {
  SpreadContext context{.source = source, .pdfLock = PdfLock(), .view = view};
  context.cancel = &spread.cancel;
  context.state = &spread.state;
  const int index = spread.index;
  const std::atomic<std::int32_t>* cancel = &spread.cancel;
  // The writer captures the index, a copy of the settings and a pointer to the cancel field rather
  // than the context, so a cache write can stop once the run is cancelled.
  context.writeCache = [index, cache, cancel](SpreadImages& images, SpreadImageKind kind) {
    CacheSpreadImage(images, kind, index, cache, [cancel] { return cancel->load() != 0; });
  };
  return context;
}

bool StartSpreadWorker(SpreadRecord& spread, SpreadSteps steps, WorkerEnvironment environment,
                       SpreadWorkerPool& pool) {
  // Tested before anything is touched, so a spread whose run still goes keeps its steps and state.
  if (spread.gate.IsRunning()) return false;
  spread.steps = steps;
  spread.state = kSpreadNew;
  // The gate counts as running before the task is handed over; if the pool refuses it, the Finish
  // below undoes this so the spread is not left marked as running with no run.
  spread.gate.Start();
  const SpreadWorkerPool::Priority priority = environment.belowNormalPriority
                                                  ? SpreadWorkerPool::Priority::kBelowNormal
                                                  : SpreadWorkerPool::Priority::kNormal;
  // The task holds only a pointer, so the record must stay alive until the run has finished.
  SpreadRecord* record = &spread;
  if (pool.Run(
          [record, environment = std::move(environment)]() mutable {
            SpreadWorkerProc(*record, std::move(environment));
          },
          priority)) {
    return true;
  }
  spread.gate.Finish();
  return false;
}

void SpreadWorkerProc(SpreadRecord& spread, WorkerEnvironment environment) {
  RunOutcome outcome = RunOutcome::kCancelled;
  try {
    std::unique_lock held(spread.lock);
    SpreadContext context =
        SpreadRenderContext(spread, *environment.source, environment.view, environment.cache);
    // These lambdas capture the proc's locals by reference, so the context is valid only for this
    // run.
    context.isCurrentSpread = [&] {
      return environment.currentSpreadIndex->load() == spread.index;
    };
    context.runAside = environment.runAside;
    context.display = [&](const QImage& buffer) {
      if (environment.display) environment.display(environment.ticket, buffer);
    };
    // The step-zoom window asked for, composed with the spread's own context.
    SpreadContext composing = context;
    // The copy is taken before safePoint is assigned below, so composing has no safe point (as
    // ComposeStepZoom needs) and shows nothing through display.
    composing.display = nullptr;
    const auto composeAsked = [&] {
      // A cancelled run leaves the request in the mailbox for another run to take.
      if (!environment.stepZoom || spread.cancel.load() != 0) return;
      if (std::optional<StepZoomRequest> request = environment.stepZoom->Take(spread.index)) {
        const StepZoomWindow window = ComposeStepZoom(spread, composing, *request);
        if (environment.postStepZoom) environment.postStepZoom(environment.ticket, window);
      }
    };
    context.safePoint = [&] {
      spread.gate.PauseHere(spread.cancel, held);
      composeAsked();
    };

    outcome = RunSpreadSteps(spread, context);
    // Picks up a request that arrived after the last safe point; cancelled and failed runs skip
    // it.
    if (outcome == RunOutcome::kDone) composeAsked();
    if (outcome == RunOutcome::kFailed) {
      spread.backgroundTried = true;
      spread.state = kSpreadDone;
    } else if (outcome == RunOutcome::kDone && spread.steps.fit &&
               !spread.images.fitCache.present) {
      // A fit run that ended done without a fit cache file is marked tried too, so the background
      // chain does not pick it again.
      spread.backgroundTried = true;
    }
    // A spread not on display keeps only its cache files; a cancelled one nothing.
    if (outcome == RunOutcome::kCancelled ||
        environment.currentSpreadIndex->load() != spread.index) {
      ReleaseSpread(spread);
    }
    if (outcome == RunOutcome::kCancelled) spread.state = kSpreadDone;
  } catch (...) {
    qCDebug(lcSpreads) << "the worker of spread" << spread.index
                       << "failed:" << kxw::CurrentExceptionText().c_str();
    // Nothing may leave a thread: the run counts as failed.
    outcome = RunOutcome::kFailed;
    spread.backgroundTried = true;
    spread.state = kSpreadDone;
  }
  // Gate finished before the callbacks: from here IsRunning is false and a new run of the spread
  // may start.
  spread.gate.Finish();
  // The place is free before the end is posted: its handler may start the next run.
  if (environment.onFinished) environment.onFinished();
  // Posted before the run counts itself out, so that whoever waits for no run going and
  // no message queued sees one or the other.
  if (environment.readyPostingEnabled->load() && environment.postEnded)
    environment.postEnded(environment.ticket, outcome);
  if (environment.onEnd) environment.onEnd();
}

RunOutcome RunSpreadSteps(SpreadRecord& spread, const SpreadContext& context) {
  SpreadImages& images = spread.images;
  const SpreadPages pages = spread.Pages();
  const SpreadSteps steps = spread.steps;
  try {
    if (Cancelled(spread, context)) return RunOutcome::kCancelled;
    // The maximum-zoom image drawn early from its cache file: the click zoom waits for it.
    bool maxZoomFromCache = false;
    // maxZoomFromCache is read after the render, so if the cache file's present mark was cleared
    // meanwhile, the later maximum-zoom step renders it anew.
    if (steps.maxZoom && !images.maxZoomReady && images.maxZoomCache.present) {
      spread.state = kSpreadMaxZoom;
      if (!RenderSpreadMaxZoom(images, pages, context)) return RunOutcome::kCancelled;
      maxZoomFromCache = images.maxZoomCache.present;
    }
    if (steps.open) {
      if (Cancelled(spread, context)) return RunOutcome::kCancelled;
      spread.state = kSpreadOpening;
      for (PageSlot& page : pages) {
        // Pages opened by an earlier run are not opened again.
        if (!page.opened) page.Open(context.source, context.pdfLock);
        if (Cancelled(spread, context)) return RunOutcome::kCancelled;
      }
    }
    if (steps.fit) {
      if (Cancelled(spread, context)) return RunOutcome::kCancelled;
      spread.state = kSpreadFit;
      if (!RenderSpreadCurrentZoom(images, pages, context, true, false))
        return RunOutcome::kCancelled;
    }
    if (steps.maxZoom && !maxZoomFromCache) {
      if (Cancelled(spread, context)) return RunOutcome::kCancelled;
      spread.state = kSpreadMaxZoom;
      if (!RenderSpreadMaxZoom(images, pages, context)) return RunOutcome::kCancelled;
    }
    if (Cancelled(spread, context)) return RunOutcome::kCancelled;
    spread.state = kSpreadDone;
    return RunOutcome::kDone;
  } catch (...) {
    qCDebug(lcSpreads) << "the run of spread" << spread.index
                       << "failed:" << kxw::CurrentExceptionText().c_str();
    // Unlike the proc's own catch, no state is set here; the proc marks a failed run done.
    return RunOutcome::kFailed;
  }
}

bool StopSpreadWorker(SpreadRecord& spread, std::chrono::milliseconds limit) {
  if (!spread.gate.IsRunning()) return true;
  // Cancel is set before the pause is lifted, so the resumed run's next test ends it.
  spread.cancel = 1;
  spread.gate.Resume();
  return spread.gate.WaitUntilFinished(limit);
}

void ReleaseSpread(SpreadRecord& spread) {
  for (PageSlot& page : spread.pages) page.Release();
  spread.images.Release();
}

SpreadHold::SpreadHold(SpreadRecord& spread) : spread_(spread) {
  // The worker holds the lock for its whole run, so the pause is asked for first; the lock is then
  // taken at the worker's next safe point or after its end.
  spread_.gate.RequestPause();
  spread_.lock.lock();
}

SpreadHold::~SpreadHold() {
  spread_.gate.Resume();
  spread_.lock.unlock();
}

}  // namespace pagrin
