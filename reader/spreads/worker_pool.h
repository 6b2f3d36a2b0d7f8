// The threads the spread workers' runs go on: a fixed pair, started with the pool and kept
// until it goes, so that a run pays no thread start and finds what its thread made before
// (the DjVu context of a thread lives as long as the thread). Each thread first runs the
// pool's warm-up. Thread 0 runs at normal priority and takes the runs that ask for it (the
// spread on display); thread 1 runs below normal priority and takes the others; a run goes
// to the other thread when its own has a run waiting already.
//
// A third thread, at normal priority, takes only tasks handed to it while it is idle
// (RunIfIdle): the spread on display draws its right page there beside the left one.
//
// Run is called on one thread (the main thread). A thread takes one run at a time and may
// be given its next run while it is still leaving the last one (after the run has said
// that it ended): the caller keeps the runs in hand to at most two.
//
// Run never waits for a pool thread: it takes no lock that a pool thread takes and wakes the
// chosen thread by its own semaphore. (A condition variable shared with the threads would
// not do: glibc's broadcast waits until every thread woken by an earlier one has run, and on
// a busy machine a woken thread can wait for a processor for a tenth of a second.)
#pragma once

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pagrin {

class SpreadWorkerPool {
 public:
  static constexpr int kThreads = 2;
  enum class Priority { kNormal, kBelowNormal };

  explicit SpreadWorkerPool(std::function<void()> warmUp = {});
  // Lets the runs given end, then ends and joins the threads.
  ~SpreadWorkerPool();
  SpreadWorkerPool(const SpreadWorkerPool&) = delete;
  SpreadWorkerPool& operator=(const SpreadWorkerPool&) = delete;

  // Hands the run to the thread of its priority, or to the other one when that already
  // has a run waiting; false when both have.
  bool Run(std::function<void()> run, Priority priority);
  // Hands the task to the third thread when it has none, given or going; false otherwise.
  // Called by runs, on the pool's threads.
  bool RunIfIdle(std::function<void()> task);
  // Waits until no thread has a run, given or going.
  void WaitUntilIdle();
  // The same, for at most `limit`; true when idle.
  bool WaitUntilIdle(std::chrono::milliseconds limit);
  // Threads (of the three) that have ended their warm-up.
  int ReadyThreads() const;

 private:
  // A POSIX semaphore: posting it never blocks.
  class Wakeup {
   public:
    Wakeup() { sem_init(&semaphore_, 0, 0); }
    ~Wakeup() { sem_destroy(&semaphore_); }
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;
    void Post() { sem_post(&semaphore_); }
    void Wait();

   private:
    sem_t semaphore_;
  };
  // A thread's place. `next` is written by the giver only while `given` is clear, and taken
  // by the thread, which clears `given` after it has set `busy`.
  struct Place {
    std::function<void()> next;
    std::atomic<bool> given{false};  // a run given, not yet taken
    std::atomic<bool> busy{false};   // a run is going
    std::atomic<bool> ready{false};  // the warm-up has ended
    Wakeup wakeup;
    std::thread thread;
  };
  void Give(Place& place, std::function<void()> run);
  bool IsIdle() const;
  void Loop(int index, std::function<void()> warmUp);

  std::atomic<bool> stopping_{false};
  std::mutex asideMutex_;  // between runs that hand tasks to the third thread
  // Only the waits for idle threads (stops) wait on it; the threads tell it when they go
  // idle.
  mutable std::mutex idleMutex_;
  std::condition_variable wentIdle_;
  static constexpr int kAside = kThreads;  // the third thread's place
  Place places_[kThreads + 1];
};

}  // namespace pagrin
