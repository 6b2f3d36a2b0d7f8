#include "reader/spreads/worker_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace pagrin {
namespace {

// How much nicer than the rest of the process the below-normal thread runs. A thread's
// priority cannot be raised again without privileges, so each thread keeps its own.
constexpr int kWorkerNiceness = 5;

// Below normal priority, as far as the system lets this thread go; best effort.
void LowerThreadPriority() {
  const id_t thread = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, thread);
  if (errno != 0) return;
  setpriority(PRIO_PROCESS, thread, current + kWorkerNiceness);
}

int PlaceOf(SpreadWorkerPool::Priority priority) {
  return priority == SpreadWorkerPool::Priority::kNormal ? 0 : 1;
}

}  // namespace

SpreadWorkerPool::SpreadWorkerPool(std::function<void()> warmUp) {
  for (int i = 0; i <= kAside; ++i)
    places_[i].thread = std::thread(&SpreadWorkerPool::Loop, this, i, warmUp);
}

SpreadWorkerPool::~SpreadWorkerPool() {
  WaitUntilIdle();
  stopping_ = true;
  for (Place& place : places_) place.wakeup.Post();
  for (Place& place : places_) place.thread.join();
}

void SpreadWorkerPool::Wakeup::Wait() {
  while (sem_wait(&semaphore_) != 0 && errno == EINTR) {
  }
}

void SpreadWorkerPool::Give(Place& place, std::function<void()> run) {
  place.next = std::move(run);
  place.given.store(true, std::memory_order_release);
  place.wakeup.Post();
}

bool SpreadWorkerPool::Run(std::function<void()> run, Priority priority) {
  const int own = PlaceOf(priority);
  const int other = 1 - own;
  // An idle thread first, its own before the other; then one that is still leaving a run.
  for (const bool idleOnly : {true, false}) {
    for (const int index : {own, other}) {
      Place& place = places_[index];
      if (place.given.load(std::memory_order_acquire)) continue;
      if (idleOnly && place.busy.load(std::memory_order_acquire)) continue;
      Give(place, std::move(run));
      return true;
    }
  }
  return false;
}

bool SpreadWorkerPool::RunIfIdle(std::function<void()> task) {
  std::lock_guard guard(asideMutex_);
  Place& aside = places_[kAside];
  if (aside.given.load(std::memory_order_acquire) || aside.busy.load(std::memory_order_acquire))
    return false;
  Give(aside, std::move(task));
  return true;
}

bool SpreadWorkerPool::IsIdle() const {
  for (const Place& place : places_) {
    if (place.busy.load(std::memory_order_acquire) || place.given.load(std::memory_order_acquire))
      return false;
  }
  return true;
}

void SpreadWorkerPool::WaitUntilIdle() {
  std::unique_lock guard(idleMutex_);
  wentIdle_.wait(guard, [this] { return IsIdle(); });
}

bool SpreadWorkerPool::WaitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock guard(idleMutex_);
  return wentIdle_.wait_for(guard, limit, [this] { return IsIdle(); });
}

int SpreadWorkerPool::ReadyThreads() const {
  int ready = 0;
  for (const Place& place : places_) ready += place.ready.load() ? 1 : 0;
  return ready;
}

void SpreadWorkerPool::Loop(int index, std::function<void()> warmUp) {
  if (index == 1) LowerThreadPriority();
  if (warmUp) warmUp();
  Place& place = places_[index];
  place.ready = true;
  for (;;) {
    place.wakeup.Wait();
    if (!place.given.load(std::memory_order_acquire)) {
      if (stopping_.load()) return;
      continue;
    }
    std::function<void()> run = std::move(place.next);
    place.next = nullptr;
    place.busy.store(true, std::memory_order_release);
    place.given.store(false, std::memory_order_release);
    run();
    run = nullptr;  // what the run held goes on this thread, before it counts as idle
    place.busy.store(false, std::memory_order_release);
    // Through the mutex, so that a wait for idle threads that has just found this one busy
    // is already waiting when told.
    { std::lock_guard guard(idleMutex_); }
    wentIdle_.notify_all();
  }
}

}  // namespace pagrin
