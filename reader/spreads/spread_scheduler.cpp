#include "reader/spreads/spread_scheduler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "reader/pages/djvu_context.h"
#include "reader/spreads/spreads_log.h"

namespace pagrin {

SpreadScheduler::SpreadScheduler(ReaderState& state, const PageDataSource& source, SpreadHost& host)
    : state_(state),
      source_(source),
      host_(host),
      // Each thread makes its DjVu context now, not at its first page.
      pool_([] { DjVuContext::ForThisThread(); }) {}

SpreadScheduler::~SpreadScheduler() {
  StopAllWorkers();
  if (IsAtRest()) return;
  // A run stuck in a decoder cannot be ended inside the process, and it uses what goes with
  // the scheduler: the reader ends now, without waiting for it.
  qCWarning(lcSpreads) << "a spread worker did not end: the reader ends without it";
  std::fflush(nullptr);
  std::_Exit(0);
}

ViewGeometry SpreadScheduler::Geometry() const {
  ViewGeometry view;
  view.viewWidth = state_.ViewWidth;
  view.viewHeight = state_.ViewHeight;
  view.pageGap = state_.PageGap;
  view.maxZoomFactor = state_.MaxZoomFactor;
  view.stepZoomFactor = state_.StepZoomFactor;
  view.background = QColor::fromRgb(kBackgroundColour);
  return view;
}

RenderCacheSettings SpreadScheduler::CacheSettings() const {
  return {state_.TempFolder, cacheBits_};
}

SpreadContext SpreadScheduler::MainThreadContext(SpreadRecord& spread,
                                                 std::function<void(const QImage&)> display) const {
  SpreadContext context = SpreadRenderContext(spread, source_, Geometry(), CacheSettings());
  context.display = std::move(display);
  const int index = spread.index;
  const ReaderState* state = &state_;
  context.isCurrentSpread = [state, index] { return state->CurrentSpreadIndex.load() == index; };
  return context;
}

SpreadRecord* SpreadScheduler::SpreadAt(int index) const {
  if (index < 0 || index >= static_cast<int>(state_.Spreads.size())) return nullptr;
  return state_.Spreads[static_cast<std::size_t>(index)].get();
}

bool SpreadScheduler::IsCurrentTicket(const ReadyTicket& ticket) const {
  return ticket.document == document_ && ticket.turn == turn_;
}

bool SpreadScheduler::WaitForWorker(const SpreadRecord& spread,
                                    std::chrono::milliseconds limit) const {
  return spread.gate.WaitUntilFinished(limit);
}

void SpreadScheduler::BeginDocument() {
  ++document_;
  ++turn_;
  pendingForeground_ = nullptr;
  chainFrom_ = -1;
  toRelease_.clear();
}

void SpreadScheduler::StartForeground(SpreadRecord& spread) {
  pendingForeground_ = &spread;
  Pump();
}

WorkerEnvironment SpreadScheduler::Environment(int spreadIndex, bool foreground, bool chains) {
  WorkerEnvironment environment;
  environment.source = &source_;
  environment.view = Geometry();
  environment.cache = CacheSettings();
  environment.currentSpreadIndex = &state_.CurrentSpreadIndex;
  environment.readyPostingEnabled = &state_.ReadyPostingEnabled;
  environment.ticket = {document_, turn_, spreadIndex, chains};
  environment.belowNormalPriority = !foreground;
  // The spread on display draws its right page on the other thread when that is idle.
  if (foreground) {
    SpreadWorkerPool* pool = &pool_;
    environment.runAside = [pool](std::function<void()> task) {
      return pool->RunIfIdle(std::move(task));
    };
  }
  environment.stepZoom = &stepZoom_;
  SpreadHost* host = &host_;
  environment.postEnded = [host](const ReadyTicket& ticket, RunOutcome outcome) {
    host->PostRunEnded(ticket, outcome);
  };
  environment.display = [host](const ReadyTicket& ticket, const QImage& image) {
    host->PostSpreadImage(ticket, image);
  };
  environment.postStepZoom = [host](const ReadyTicket&, const StepZoomWindow& window) {
    host->PostStepZoomWindow(window);
  };
  std::atomic<int>* places = &places_;
  environment.onFinished = [places] { places->fetch_sub(1); };
  std::atomic<int>* unposted = &unposted_;
  environment.onEnd = [unposted] { unposted->fetch_sub(1); };
  return environment;
}

bool SpreadScheduler::StartSpreadWorker(SpreadRecord& spread, SpreadSteps steps) {
  return StartRun(spread, steps, true);
}

bool SpreadScheduler::StartRun(SpreadRecord& spread, SpreadSteps steps, bool chains) {
  if (!IsFree(spread) || !PlaceFree()) return false;
  unposted_.fetch_add(1);
  const int live = places_.fetch_add(1) + 1;
  int peak = peak_.load();
  while (live > peak && !peak_.compare_exchange_weak(peak, live)) {
  }
  const bool foreground = state_.CurrentSpread == &spread;
  if (pagrin::StartSpreadWorker(spread, steps, Environment(spread.index, foreground, chains),
                                pool_)) {
    return true;
  }
  places_.fetch_sub(1);
  unposted_.fetch_sub(1);
  return false;
}

void SpreadScheduler::StopAllWorkers() {
  ++document_;
  state_.ReadyPostingEnabled = false;
  stepZoom_.Clear();
  // Every run is told to stop before any is waited for: a run still drawing a page would
  // hold the PDF lock that the release of another spread's pages takes.
  for (const auto& spread : state_.Spreads) {
    if (!spread->gate.IsRunning()) continue;
    spread->cancel = 1;
    spread->gate.Resume();
  }
  const auto deadline = std::chrono::steady_clock::now() + kStopWait;
  const auto left = [deadline] {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()));
  };
  for (std::size_t i = 0; i < state_.Spreads.size(); ++i) {
    SpreadRecord& spread = *state_.Spreads[i];
    const bool ran = spread.gate.IsRunning() || spread.state.load() != kSpreadNew;
    if (!StopSpreadWorker(spread, left())) {
      SetAside(i);
      continue;
    }
    ReleaseSpread(spread);
    if (ran) spread.state = kSpreadDone;
  }
  // The runs' last acts (no messages while posting is off).
  pool_.WaitUntilIdle(left());
  if (IsAtRest()) setAside_.clear();
  state_.BackgroundSpread = nullptr;
  state_.ReadyPostingEnabled = true;
  pendingForeground_ = nullptr;
  chainFrom_ = -1;
  toRelease_.clear();
}

void SpreadScheduler::SetAside(std::size_t index) {
  std::unique_ptr<SpreadRecord>& record = state_.Spreads[index];
  qCWarning(lcSpreads) << "the worker of spread" << record->index
                       << "did not stop in time: it is left to end by itself";
  auto fresh = std::make_unique<SpreadRecord>();
  const PageSlot(&pages)[2] = record->pages;
  InitSpreadPages(*fresh, record->index, pages[0].pageIndex, pages[0].pageType, pages[1].pageIndex,
                  pages[1].pageType);
  fresh->state = kSpreadDone;
  if (state_.CurrentSpread == record.get()) state_.CurrentSpread = fresh.get();
  setAside_.push_back(std::move(record));
  record = std::move(fresh);
}

void SpreadScheduler::OnRunEnded(const ReadyTicket& ticket, RunOutcome outcome) {
  if (!setAside_.empty() && IsAtRest()) setAside_.clear();
  if (!IsCurrentDocument(ticket)) return;
  if (outcome != RunOutcome::kCancelled && ticket.turn == turn_ && ticket.chains)
    chainFrom_ = ticket.spreadIndex;
  Pump();
}

void SpreadScheduler::Pump() {
  if (SpreadRecord* spread = pendingForeground_) {
    // The current spread's own run comes first; it waits while an earlier run of the
    // spread (taken over or cancelled) ends, or while two runs are going.
    if (!IsFree(*spread) || !PlaceFree()) return;
    spread->cancel = 0;
    if (StartSpreadWorker(*spread, {.open = true, .fit = true, .maxZoom = true}))
      pendingForeground_ = nullptr;
    return;
  }
  // A step-zoom window asked for while no run of the spread went on (or after its run's
  // last safe point): a run of its own composes it.
  SpreadRecord* current = state_.CurrentSpread;
  if (current && stepZoom_.Pending(current->index) && IsFree(*current) && PlaceFree()) {
    current->cancel = 0;
    StartRun(*current, {}, false);
  }
  ReleaseLeftSpreads();
  if (chainFrom_ >= 0 && PlaceFree()) {
    const int from = chainFrom_;
    chainFrom_ = -1;
    ChooseBackground(from);
  }
}

void SpreadScheduler::ChooseBackground(int fromIndex) {
  if (SpreadRecord* background = state_.BackgroundSpread) {
    // Its own end chains again.
    if (!IsFree(*background)) return;
  }
  state_.BackgroundSpreadIndex = fromIndex;
  const int count = state_.LastSpreadIndex + 1;
  if (count <= 0) {
    state_.BackgroundSpread = nullptr;
    return;
  }
  SpreadRecord* candidate = nullptr;
  for (int step = 1; step <= count && !candidate; ++step) {
    const int index = ((fromIndex + step) % count + count) % count;
    SpreadRecord* spread = SpreadAt(index);
    state_.BackgroundSpreadIndex = index;
    state_.BackgroundSpread = spread;
    // A spread has at most one worker; its marks are read only once its run has ended.
    if (!spread || !IsFree(*spread)) continue;
    if (!spread->images.fitCache.present && !spread->backgroundTried) candidate = spread;
  }
  if (!candidate || !host_.IsSpreadDownloaded(candidate->index)) {
    state_.BackgroundSpread = nullptr;
    return;
  }
  candidate->cancel = 0;
  if (!StartSpreadWorker(*candidate, {.open = true, .fit = true, .maxZoom = false}))
    state_.BackgroundSpread = nullptr;
}

void SpreadScheduler::LetGo(SpreadRecord& spread) {
  if (spread.gate.IsRunning()) {
    spread.cancel = 1;
    spread.gate.Resume();
    return;
  }
  if (!HoldsPagesOrImages(spread)) {
    spread.state = kSpreadDone;
    return;
  }
  // What the spread holds goes on a worker's thread, never here: freeing the images of the
  // spread that was on display (its maximum-zoom image is large) costs the main thread up to
  // a tenth of a second on a busy machine, and a page of a PDF engine takes the PDF lock to
  // go, which a worker drawing another page holds for as long as it draws. A cancelled run
  // without steps lets it go, now or once a place is free.
  spread.cancel = 1;
  std::erase(toRelease_, &spread);
  if (PlaceFree() && StartRun(spread, {}, false)) return;
  toRelease_.push_back(&spread);
}

bool SpreadScheduler::HoldsPagesOrImages(const SpreadRecord& spread) {
  return spread.pages[0].opened || spread.pages[1].opened || spread.images.MemoryBytes() != 0;
}

void SpreadScheduler::ReleaseLeftSpreads() {
  while (!toRelease_.empty() && PlaceFree()) {
    SpreadRecord* spread = toRelease_.back();
    toRelease_.pop_back();
    // Shown again, or a run of its own lets it go at its end.
    if (spread == state_.CurrentSpread || !IsFree(*spread)) continue;
    spread->cancel = 1;
    if (!StartRun(*spread, {}, false)) {
      toRelease_.push_back(spread);
      return;
    }
  }
}

void SpreadScheduler::TurnToSpread(const std::function<void(SpreadRecord& target)>& show) {
  SpreadRecord* target = SpreadAt(state_.CurrentSpreadIndex.load());
  if (!target) return;
  SpreadRecord* previous = state_.CurrentSpread;
  SpreadRecord* background = state_.BackgroundSpread;
  ++turn_;
  chainFrom_ = -1;
  pendingForeground_ = nullptr;
  stepZoom_.Clear();

  // A background run of the target is taken over: it goes on as the target's. A target
  // left earlier and not yet let go is kept.
  std::erase(toRelease_, target);
  if (previous && previous != target) LetGo(*previous);
  if (background && background != target && background != previous) LetGo(*background);
  state_.BackgroundSpread = nullptr;

  state_.CurrentSpread = target;
  state_.ZoomState = 0;
  if (IsFree(*target)) {
    target->cancel = 0;
    show(*target);
  }
  pendingForeground_ = target;
  Pump();
}

void SpreadScheduler::ComposeStepZoom(const StepZoomRequest& request) {
  stepZoom_.Put(request);
  SpreadRecord* spread = SpreadAt(request.spreadIndex);
  // A running worker takes it at its next safe point or at its end; one that has passed
  // both leaves it to a run of its own, started when its end message comes.
  if (!spread || !IsFree(*spread)) return;
  Pump();
}

}  // namespace pagrin
