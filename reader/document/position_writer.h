// Stores the reading position in SetRead.ini on a thread of its own: each store is a synced
// rewrite of the file, which on a busy disk holds its caller a tenth of a second or more, too
// long for the main thread between two turns. A store given while another waits replaces it
// (only the latest position counts); stores run in the order given.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pagrin {

class PositionWriter {
 public:
  PositionWriter();
  // Runs the store still waiting, then ends the thread.
  ~PositionWriter();
  PositionWriter(const PositionWriter&) = delete;
  PositionWriter& operator=(const PositionWriter&) = delete;

  // Hands a store to the thread, in place of one still waiting.
  void Post(std::function<void()> store);
  // Returns once no store waits or runs (a hold lets none start: the waiting one then runs
  // here, on the caller's thread).
  void Wait();
  // While held (for another writer of the same file, such as the settings panel's control)
  // no store starts; Hold returns once a running store has ended.
  void Hold();
  void Release();

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> waiting_;
  bool running_ = false;
  int holds_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // last: started once the rest is ready
};

}  // namespace pagrin
