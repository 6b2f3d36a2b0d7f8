/*
 * Supports the scheduler tests with doubles that run beside the real scheduler. TestPages counts
 * each read, records the reading thread's id, throws for failingPage and holds heldPages at a
 * ReadGate. GateWatchdog, LockHolder and HangGuard each run a thread that bounds a wait on the
 * test's thread. QueueHost queues run ends for that thread. SchedulerTest builds spreads of real
 * DjVu pages; ShowFirst or Turn then starts runs, and ServeOne or Serve hands the ends back to the
 * scheduler.
 */
#include "reader/spreads/tests/scheduler_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "reader/document/temp_folder.h"
#include "reader/spreads/render_cache.h"
#include "reader/spreads/tests/djvu_pages.h"

namespace pagrin::test {

// Once opened, the gate stays open: every current waiter is released, and later waits return at
// once.
void ReadGate::Open() {
  std::lock_guard guard(mutex_);
  open_ = true;
  opened_.notify_all();
}

void ReadGate::Wait() {
  std::unique_lock guard(mutex_);
  opened_.wait(guard, [this] { return open_; });
}

// The read is counted before it can throw or wait, so ReadStarted sees a held read as already
// begun. pageIndex must be below 64, the size of reads_.
std::optional<PageSourceData> TestPages::ReadPageData(int pageIndex) const {
  ++reads_[pageIndex];
  {
    std::lock_guard guard(threadsMutex_);
    threads_.insert(static_cast<long>(gettid()));
  }
  // A failing page throws before it reaches the gate, so it is never held.
  if (pageIndex == failingPage) throw std::runtime_error("page read failed");
  if (heldPages.count(pageIndex) != 0) gate.Wait();
  return pages.ReadPageData(pageIndex);
}

std::set<long> TestPages::ReaderThreads() const {
  std::lock_guard guard(threadsMutex_);
  return threads_;
}

// The thread waits up to 20 s to be told. If it is not told, it sets fired_ and opens the gate
// itself, so the held worker, and the test waiting on it, go on.
GateWatchdog::GateWatchdog(ReadGate& gate)
    : gate_(gate), thread_([this] {
        std::unique_lock guard(mutex_);
        if (told_.wait_for(guard, std::chrono::seconds(20), [this] { return done_; })) return;
        fired_ = true;
        gate_.Open();
      }) {}

GateWatchdog::~GateWatchdog() {
  OpenNow();
  thread_.join();
}

// fired_ is read under the same mutex the thread sets it under. True means the test's thread
// stayed blocked until the watchdog opened the gate.
bool GateWatchdog::OpenNow() {
  std::lock_guard guard(mutex_);
  done_ = true;
  told_.notify_all();
  gate_.Open();
  return fired_;
}

// std::_Exit ends the process without running destructors, so a call stuck on the test's thread
// still stops the run.
HangGuard::HangGuard(const char* what)
    : thread_([this, what] {
        std::unique_lock guard(mutex_);
        if (done_.wait_for(guard, std::chrono::minutes(1), [this] { return returned_; })) return;
        std::fprintf(stderr, "%s has not returned within a minute\n", what);
        std::_Exit(1);
      }) {}

HangGuard::~HangGuard() {
  {
    std::lock_guard guard(mutex_);
    returned_ = true;
  }
  done_.notify_all();
  thread_.join();
}

// The thread takes the lock and then reports it, and the constructor blocks until that report. The
// caller's next step therefore always meets the lock held. The lock goes when the lambda returns,
// on Release or after 20 s with fired_ set.
LockHolder::LockHolder(std::mutex& lock)
    : thread_([this, &lock] {
        std::lock_guard held(lock);
        std::unique_lock guard(mutex_);
        locked_ = true;
        changed_.notify_all();
        if (!changed_.wait_for(guard, std::chrono::seconds(20), [this] { return released_; }))
          fired_ = true;
      }) {
  std::unique_lock guard(mutex_);
  changed_.wait(guard, [this] { return locked_; });
}

LockHolder::~LockHolder() {
  Release();
  thread_.join();
}

bool LockHolder::Release() {
  std::lock_guard guard(mutex_);
  released_ = true;
  changed_.notify_all();
  return fired_;
}

void QueueHost::PostRunEnded(const ReadyTicket& ticket, RunOutcome outcome) {
  std::lock_guard guard(mutex_);
  ready_.push_back({ticket, outcome});
  posted_.notify_all();
}

void QueueHost::PostSpreadImage(const ReadyTicket&, const QImage& image) {
  if (!image.isNull()) ++images_;
}

void QueueHost::PostStepZoomWindow(const StepZoomWindow& window) {
  std::lock_guard guard(mutex_);
  windows_.push_back(window);
  posted_.notify_all();
}

// Returns whatever has been posted once count is reached or limit passes, which may be fewer than
// count. A zero limit gives a snapshot.
std::vector<StepZoomWindow> QueueHost::StepZoomWindows(std::size_t count,
                                                       std::chrono::milliseconds limit) {
  std::unique_lock guard(mutex_);
  posted_.wait_for(guard, limit, [&] { return windows_.size() >= count; });
  return windows_;
}

std::optional<RunEnd> QueueHost::Next(std::chrono::milliseconds limit) {
  std::unique_lock guard(mutex_);
  if (!posted_.wait_for(guard, limit, [this] { return !ready_.empty(); })) return std::nullopt;
  const RunEnd ticket = ready_.front();
  ready_.pop_front();
  return ticket;
}

bool QueueHost::Empty() {
  std::lock_guard guard(mutex_);
  return ready_.empty();
}

SchedulerTest::SchedulerTest() = default;

// The gate opens before the stop, so runs held at it can finish their reads and end.
SchedulerTest::~SchedulerTest() {
  source_.gate.Open();
  scheduler_.StopAllWorkers();
}

// Pages are always 600 x 800, encoded by c44 into the test folder. For example, nine pages make
// five spreads, and the last spread holds page 8 with no right page (-1).
void SchedulerTest::Build(int pageCount, QSize view) {
  const std::vector<std::string> pages = MakeDjVuPages(pageCount, QSize(600, 800), folder_.path());
  for (int i = 0; i < pageCount; ++i) source_.pages.SetBytes(i, pages[static_cast<std::size_t>(i)]);
  state_.ViewWidth = view.width();
  state_.ViewHeight = view.height();
  state_.MaxZoomFactor = 2.0f;
  state_.StepZoomFactor = 1.0f;
  state_.TempFolder = (folder_ / "FKXWTemp").string();
  PrepareFolder(state_.TempFolder);
  for (int i = 0; i < (pageCount + 1) / 2; ++i) {
    auto spread = std::make_unique<SpreadRecord>();
    InitSpreadPages(*spread, i, 2 * i, kDjVu, 2 * i + 1 < pageCount ? 2 * i + 1 : -1, kDjVu);
    state_.Spreads.push_back(std::move(spread));
  }
  state_.LastSpreadIndex = static_cast<int>(state_.Spreads.size()) - 1;
  state_.CurrentSpreadIndex = 0;
  state_.CurrentSpread = &Spread(0);
  state_.DocumentLoaded = true;
  state_.ZoomState = 0;
}

void SchedulerTest::ShowFirst() {
  scheduler_.BeginDocument();
  SpreadRecord& first = *state_.CurrentSpread;
  first.cancel = 0;
  scheduler_.StartForeground(first);
}

void SchedulerTest::Turn(int target) {
  state_.CurrentSpreadIndex = target;
  scheduler_.TurnToSpread([this](SpreadRecord& spread) {
    // As the view: nothing is drawn here; the target's run draws it (from its cache file
    // when it has one).
    shown_.push_back(spread.index);
    if (onShow_) onShow_(spread);
  });
}

bool SchedulerTest::ServeOne(std::chrono::milliseconds limit) {
  const std::optional<RunEnd> end = host_.Next(limit);
  if (!end) return false;
  scheduler_.OnRunEnded(end->ticket, end->outcome);
  return true;
}

// Polls in 50 ms slices for up to three minutes. It returns only after a poll found nothing while
// the scheduler was at rest and the queue was empty. When time runs out, it records a failure
// instead of aborting.
void SchedulerTest::Serve() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (std::chrono::steady_clock::now() < end) {
    if (ServeOne(std::chrono::milliseconds(50))) continue;
    if (scheduler_.IsAtRest() && host_.Empty()) return;
  }
  ADD_FAILURE() << "the workers did not come to rest";
}

// A JPEG file begins with the bytes FF D8; anything shorter than three bytes counts as no cache
// file.
bool SchedulerTest::HasJpegCacheFile(int index, SpreadImageKind kind) const {
  const std::string bytes = kxw::test::ReadFile(CacheFilePath(state_.TempFolder, index, kind));
  return bytes.size() > 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8;
}

}  // namespace pagrin::test
