#include "reader/spreads/spread_scheduler.h"

#include <optional>

namespace pagrin {

SpreadScheduler::SpreadScheduler(ReaderState& state, const PageDataSource& source,
                                 SpreadHost& host)
    : state_(state), source_(source), host_(host) {}

SpreadScheduler::~SpreadScheduler() { StopAllWorkers(); }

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

SpreadContext SpreadScheduler::MainThreadContext(
    SpreadRecord& spread, std::function<void(const QImage&)> display) const {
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
}

WorkerEnvironment SpreadScheduler::Environment(int spreadIndex) {
  WorkerEnvironment environment;
  environment.source = &source_;
  environment.view = Geometry();
  environment.cache = CacheSettings();
  environment.currentSpreadIndex = &state_.CurrentSpreadIndex;
  environment.readyPostingEnabled = &state_.ReadyPostingEnabled;
  environment.ticket = {document_, turn_, spreadIndex};
  SpreadHost* host = &host_;
  environment.postReady = [host](const ReadyTicket& ticket) { host->PostSpreadReady(ticket); };
  environment.display = [host](const ReadyTicket& ticket, const QImage& image) {
    host->PostSpreadImage(ticket, image);
  };
  std::atomic<int>* live = &live_;
  environment.onEnd = [live] { live->fetch_sub(1); };
  return environment;
}

bool SpreadScheduler::StartSpreadWorker(SpreadRecord& spread, SpreadSteps steps) {
  if (spread.gate.IsRunning()) return false;
  const int live = live_.fetch_add(1) + 1;
  int peak = peak_.load();
  while (live > peak && !peak_.compare_exchange_weak(peak, live)) {
  }
  if (pagrin::StartSpreadWorker(spread, steps, Environment(spread.index))) return true;
  live_.fetch_sub(1);
  return false;
}

void SpreadScheduler::StopSpreadWorkers(SpreadRecord* foreground, SpreadRecord* background) {
  state_.ReadyPostingEnabled = false;
  for (SpreadRecord* spread : {foreground, background}) {
    if (!spread) continue;
    if (spread == background && spread != foreground && spread->state.load() == kSpreadDone) {
      spread->gate.Resume();
      continue;
    }
    StopSpreadWorker(*spread);
    ReleaseIdleSpread(*spread);
    spread->state = kSpreadDone;
  }
  state_.ReadyPostingEnabled = true;
}

void SpreadScheduler::StopAllWorkers() {
  ++document_;
  state_.ReadyPostingEnabled = false;
  for (const auto& spread : state_.Spreads) {
    const bool ran = spread->gate.IsRunning() || spread->thread.joinable();
    StopSpreadWorker(*spread);
    ReleaseSpread(*spread);
    if (ran) spread->state = kSpreadDone;
  }
  state_.BackgroundSpread = nullptr;
  state_.ReadyPostingEnabled = true;
}

void SpreadScheduler::OnPageReady(const ReadyTicket& ticket) {
  if (!IsCurrentTicket(ticket)) return;
  if (SpreadRecord* background = state_.BackgroundSpread) {
    // Its run has ended or ends soon: the next one may start only after it.
    if (background->thread.joinable()) background->thread.join();
  }
  state_.BackgroundSpreadIndex = ticket.spreadIndex;
  const int count = state_.LastSpreadIndex + 1;
  if (count <= 0) {
    state_.BackgroundSpread = nullptr;
    return;
  }
  SpreadRecord* candidate = nullptr;
  for (int step = 1; step <= count && !candidate; ++step) {
    const int index = ((ticket.spreadIndex + step) % count + count) % count;
    SpreadRecord* spread = SpreadAt(index);
    state_.BackgroundSpreadIndex = index;
    state_.BackgroundSpread = spread;
    // A spread has at most one worker; its marks are read only once its run has ended.
    if (!spread || !JoinFinishedWorker(*spread)) continue;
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

void SpreadScheduler::TurnToSpread(const std::function<void(SpreadRecord& target)>& show) {
  SpreadRecord* target = SpreadAt(state_.CurrentSpreadIndex.load());
  if (!target) return;
  SpreadRecord* previous = state_.CurrentSpread;
  SpreadRecord* background = state_.BackgroundSpread;
  ++turn_;

  // The workers of other spreads wait at their next safe point while the target is shown.
  if (previous && previous != target) previous->gate.RequestPause();
  if (background && background != target && background != previous)
    background->gate.RequestPause();

  std::optional<SpreadHold> hold;
  if (background == target) {
    // Take-over: the background run of the target ends (its fit image is then complete,
    // the spread being current), without a ready message.
    state_.ReadyPostingEnabled = false;
    if (target->thread.joinable()) target->thread.join();
    state_.ReadyPostingEnabled = true;
    state_.BackgroundSpread = nullptr;
    background = nullptr;
  } else if (target->gate.IsRunning()) {
    // A turn to the spread on display: its own worker pauses.
    hold.emplace(*target);
  }

  state_.CurrentSpread = target;
  target->cancel = 0;
  state_.ZoomState = 0;
  show(*target);
  hold.reset();

  StopSpreadWorkers(previous != target ? previous : nullptr,
                    background != target ? background : nullptr);
  if (!target->gate.IsRunning())
    StartSpreadWorker(*target, {.open = true, .fit = false, .maxZoom = true});
}

}  // namespace pagrin
