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
#pragma once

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
  bool RunIfIdle(std::function<void()> task);
  // Waits until no thread has a run, given or going.
  void WaitUntilIdle();
  // Threads (of the three) that have ended their warm-up.
  int ReadyThreads() const;

 private:
  struct Place {
    std::function<void()> next;  // given, not yet taken
    bool busy = false;           // a run is going
    bool ready = false;          // the warm-up has ended
    std::thread thread;
  };
  void Loop(int index, std::function<void()> warmUp);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  static constexpr int kAside = kThreads;  // the third thread's place
  Place places_[kThreads + 1];
};

}  // namespace pagrin
