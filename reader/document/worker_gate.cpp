/*
 * A mutex and a condition variable coordinate a worker's running flag with pause requests. Finish
 * and Resume wake every waiter. PauseHere blocks the worker at its own point until resumed or
 * cancelled, and releases the caller's spread lock while it waits.
 */
#include "reader/document/worker_gate.h"

namespace pagrin {

void WorkerGate::Start() {
  std::lock_guard guard(mutex_);
  running_ = true;
  // A pause request left from an earlier run is cleared.
  pauseRequested_ = false;
}

void WorkerGate::Finish() {
  std::lock_guard guard(mutex_);
  running_ = false;
  changed_.notify_all();
}

bool WorkerGate::IsRunning() const {
  std::lock_guard guard(mutex_);
  return running_;
}

bool WorkerGate::WaitUntilFinished(std::chrono::milliseconds limit) const {
  std::unique_lock guard(mutex_);
  // Returns false if the worker is still running when the limit expires.
  return changed_.wait_for(guard, limit, [this] { return !running_; });
}

void WorkerGate::RequestPause() {
  std::lock_guard guard(mutex_);
  pauseRequested_ = true;
}

void WorkerGate::Resume() {
  std::lock_guard guard(mutex_);
  pauseRequested_ = false;
  changed_.notify_all();
}

void WorkerGate::PauseHere(const std::atomic<std::int32_t>& cancel,
                           std::unique_lock<std::mutex>& spreadLock) {
  std::unique_lock guard(mutex_);
  // A nonzero cancel skips the pause, so a cancelled worker never blocks here.
  if (!pauseRequested_ || cancel.load() != 0) return;
  // Given up under the gate's mutex: a Resume cannot slip in between and be missed.
  spreadLock.unlock();
  changed_.wait(guard, [&] { return !pauseRequested_ || cancel.load() != 0; });
  guard.unlock();
  // The spread lock is taken again only after the gate's mutex is released, so the two are never
  // held while waiting for the other.
  spreadLock.lock();
}

}  // namespace pagrin
