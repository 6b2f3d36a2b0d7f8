// A document's spreads without the document or any widget: real DjVu pages behind a page
// source that counts, can hold back or fail reads, the scheduler with a host whose "main
// thread" is the test's own thread, and helpers to show, turn and serve ready messages.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "reader/document/reader_state.h"
#include "reader/pages/tests/page_fixtures.h"
#include "reader/spreads/spread_scheduler.h"
#include "tests/support/test_folder.h"

namespace pagrin::test {

// A gate that a page read waits at until it is opened.
class ReadGate {
 public:
  void Open();
  void Wait();

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

class TestPages : public PageDataSource {
 public:
  std::optional<PageSourceData> ReadPageData(int pageIndex) const override;
  int Reads(int pageIndex) const { return reads_[pageIndex].load(); }
  // The system's ids of the threads that read pages.
  std::set<long> ReaderThreads() const;

  MemoryPages pages;
  int failingPage = -1;     // its reads throw
  std::set<int> heldPages;  // their reads wait at the gate
  mutable ReadGate gate;

 private:
  mutable std::atomic<int> reads_[64] = {};
  mutable std::mutex threadsMutex_;
  mutable std::set<long> threads_;
};

// Opens the gate after a long while unless told first, and tells whether it had to: a wait
// on the test's thread that meets a held worker cannot hang the test.
class GateWatchdog {
 public:
  explicit GateWatchdog(ReadGate& gate);
  ~GateWatchdog();
  // Opens the gate now; true when the watchdog had opened it already.
  bool OpenNow();

 private:
  ReadGate& gate_;
  std::mutex mutex_;
  std::condition_variable told_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

// Holds a lock from a thread of its own, as a worker inside a step holds it, until released,
// or for at most 20 s: a main thread that waited for it cannot hang the test.
class LockHolder {
 public:
  explicit LockHolder(std::mutex& lock);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  // Lets the lock go; true when the time limit had let it go already.
  bool Release();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool locked_ = false;
  bool released_ = false;
  bool fired_ = false;
  std::thread thread_;
};

// Ends the test program with a message when a call on the test's thread has not returned
// within a minute: a wait without limit fails instead of hanging.
class HangGuard {
 public:
  explicit HangGuard(const char* what);
  ~HangGuard();
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool returned_ = false;
  std::thread thread_;
};

// The end of a run, as posted.
struct RunEnd {
  ReadyTicket ticket;
  RunOutcome outcome = RunOutcome::kDone;
};

// End messages queued for the test's thread.
class QueueHost : public SpreadHost {
 public:
  void PostRunEnded(const ReadyTicket& ticket, RunOutcome outcome) override;
  void PostSpreadImage(const ReadyTicket& ticket, const QImage& image) override;
  void PostStepZoomWindow(const StepZoomWindow& window) override;
  bool IsSpreadDownloaded(int spreadIndex) override { return spreadIndex < downloadedSpreads; }

  // The next message, waiting at most `limit`.
  std::optional<RunEnd> Next(std::chrono::milliseconds limit);
  bool Empty();
  int Images() const { return images_.load(); }
  // The step-zoom windows posted so far, waiting at most `limit` for `count` of them.
  std::vector<StepZoomWindow> StepZoomWindows(std::size_t count, std::chrono::milliseconds limit);

  int downloadedSpreads = 1 << 20;

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<RunEnd> ready_;
  std::vector<StepZoomWindow> windows_;
  std::atomic<int> images_{0};
};

class SchedulerTest : public ::testing::Test {
 protected:
  SchedulerTest();
  ~SchedulerTest() override;

  // A document of `pageCount` DjVu pages of 600 x 800 in spreads of two, the first current,
  // in a view of `view` pixels.
  void Build(int pageCount, QSize view = {1000, 700});
  SpreadRecord& Spread(int index) { return *state_.Spreads[static_cast<std::size_t>(index)]; }

  // What document loading does: the first spread's foreground run started.
  void ShowFirst();
  // A page turn to `target`; the turns that show the target are noted in shown_.
  void Turn(int target);
  // Handles one end message, waiting for it; false when none came.
  bool ServeOne(std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Handles ready messages until no worker runs and none is queued.
  void Serve();

  // The cache file of spread i exists and is a JPEG file.
  bool HasJpegCacheFile(int index, SpreadImageKind kind) const;

  kxw::test::TempFolder folder_;
  TestPages source_;
  QueueHost host_;
  ReaderState state_;
  SpreadScheduler scheduler_{state_, source_, host_};
  std::vector<int> shown_;  // spreads shown by turns
  std::function<void(SpreadRecord&)> onShow_;
};

}  // namespace pagrin::test
