// The meeting point of a spread worker and the main thread: whether the worker runs, and
// the cooperative pause. The main thread never stops a worker from outside: it asks for a
// pause, and the worker waits at its next safe point (between steps and pages, holding no
// lock but its spread lock, which it gives up while it waits) until the pause is lifted or
// its run is cancelled.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pagrin {

class WorkerGate {
 public:
  // Main thread, before the worker's thread is created: the worker counts as running from
  // now on, also before its thread has begun. A pause asked of an earlier run is dropped.
  void Start();
  // Worker, as its last act on the spread: the run has ended.
  void Finish();
  // Whether a run has started and not yet ended.
  bool IsRunning() const;
  // Main thread: waits at most `limit` for the run to end; true when none runs.
  bool WaitUntilFinished(std::chrono::milliseconds limit) const;

  // Main thread: asks the worker to wait at its next safe point; returns at once.
  void RequestPause();
  // Main thread: lifts the pause; also wakes a waiting worker to see its cancel field.
  void Resume();

  // Worker, at a safe point: while a pause is asked for and `cancel` is clear, gives up the
  // spread lock and waits; takes the spread lock again before it returns.
  void PauseHere(const std::atomic<std::int32_t>& cancel, std::unique_lock<std::mutex>& spreadLock);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool running_ = false;
  bool pauseRequested_ = false;
};

}  // namespace pagrin
