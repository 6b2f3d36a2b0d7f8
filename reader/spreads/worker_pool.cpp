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
  {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [this] {
      for (const Place& place : places_) {
        if (place.busy || place.next) return false;
      }
      return true;
    });
    stopping_ = true;
  }
  changed_.notify_all();
  for (Place& place : places_) place.thread.join();
}

bool SpreadWorkerPool::Run(std::function<void()> run, Priority priority) {
  {
    std::lock_guard guard(mutex_);
    const int own = PlaceOf(priority);
    const int other = 1 - own;
    // An idle thread first, its own before the other; then one that is still leaving a run.
    int chosen = -1;
    for (const int index : {own, other}) {
      if (!places_[index].next && !places_[index].busy) {
        chosen = index;
        break;
      }
    }
    if (chosen < 0) {
      for (const int index : {own, other}) {
        if (!places_[index].next) {
          chosen = index;
          break;
        }
      }
    }
    if (chosen < 0) return false;
    places_[chosen].next = std::move(run);
  }
  changed_.notify_all();
  return true;
}

bool SpreadWorkerPool::RunIfIdle(std::function<void()> task) {
  {
    std::lock_guard guard(mutex_);
    Place& aside = places_[kAside];
    if (aside.next || aside.busy) return false;
    aside.next = std::move(task);
  }
  changed_.notify_all();
  return true;
}

void SpreadWorkerPool::WaitUntilIdle() {
  std::unique_lock guard(mutex_);
  changed_.wait(guard, [this] {
    for (const Place& place : places_) {
      if (place.busy || place.next) return false;
    }
    return true;
  });
}

int SpreadWorkerPool::ReadyThreads() const {
  std::lock_guard guard(mutex_);
  int ready = 0;
  for (const Place& place : places_) ready += place.ready ? 1 : 0;
  return ready;
}

void SpreadWorkerPool::Loop(int index, std::function<void()> warmUp) {
  if (index == 1) LowerThreadPriority();
  if (warmUp) warmUp();
  Place& place = places_[index];
  std::unique_lock guard(mutex_);
  place.ready = true;
  for (;;) {
    changed_.wait(guard, [&] { return stopping_ || place.next; });
    if (!place.next) return;  // stopping, nothing left
    std::function<void()> run = std::move(place.next);
    place.next = nullptr;
    place.busy = true;
    guard.unlock();
    run();
    run = nullptr;  // what the run held goes on this thread, before it counts as idle
    guard.lock();
    place.busy = false;
    changed_.notify_all();
  }
}

}  // namespace pagrin
