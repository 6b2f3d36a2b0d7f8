// Whether a whole pack has arrived, read on a thread of its own. A finished pack of hundreds
// of megabytes takes seconds to read from a cold disk; the buffering poll on the main thread
// only asks for the answer and goes on polling meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "reader/document/presence.h"

namespace pagrin {

class CompleteFileCheck {
 public:
  // `ended` is called on the read's thread when a read has ended (to wake the poll).
  explicit CompleteFileCheck(std::function<void()> ended = {})
      : ended_callback_(std::move(ended)) {}
  ~CompleteFileCheck() { Reset(); }
  CompleteFileCheck(const CompleteFileCheck&) = delete;
  CompleteFileCheck& operator=(const CompleteFileCheck&) = delete;

  // Whether [0, totalLength) of the file is present: none while the read runs (one starts
  // when none runs). An answer "not yet" is given once; the next question reads again, from
  // the first block not found present before.
  std::optional<bool> Ask(const std::string& path, std::int64_t totalLength);
  // Stops a running read, waits for its end and forgets everything.
  void Reset();
  // The blocks found present (none while a read runs); the checker forgets them.
  KnownBlocks TakeKnownBlocks();

 private:
  // Joins a read that has ended.
  void Collect();

  std::function<void()> ended_callback_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  bool complete_ = false;  // written by the read, taken once it has ended
  std::optional<bool> answer_;
  std::string path_;
  std::int64_t totalLength_ = 0;
  KnownBlocks known_;  // the read's own while it runs
};

}  // namespace pagrin
