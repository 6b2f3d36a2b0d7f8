/*
 * Runs at most one whole-file presence read at a time on its own thread. Ask starts a read, and
 * later calls collect its result via Collect once ended_ is set. A "yes" is kept for repeated
 * questions about the same path and length.
 */
#include "reader/document/complete_file_check.h"

#include <utility>

namespace pagrin {

std::optional<bool> CompleteFileCheck::Ask(const std::string& path, std::int64_t totalLength) {
  Collect();
  // A read is still running: no answer, and no second thread is started.
  if (reader_.joinable()) return std::nullopt;
  if (answer_ && path == path_ && totalLength == totalLength_) {
    const bool complete = *answer_;
    // A "no" is given once; the next Ask starts a fresh read that reuses the blocks already found
    // in known_.
    if (!complete) answer_.reset();
    return complete;
  }
  answer_.reset();
  path_ = path;
  totalLength_ = totalLength;
  stop_ = false;
  ended_ = false;
  // path and totalLength are captured by value; stop_, known_ and complete_ are shared with the
  // thread through this.
  reader_ = std::thread([this, path, totalLength] {
    complete_ = totalLength > 0 && IsRangeDownloaded(path, 0, totalLength, &known_, &stop_);
    ended_ = true;
    if (ended_callback_) ended_callback_();
  });
  return std::nullopt;
}

void CompleteFileCheck::Collect() {
  // Joins only a thread that has set ended_, so Ask and TakeKnownBlocks never block on a running
  // read.
  if (!reader_.joinable() || !ended_.load()) return;
  reader_.join();
  answer_ = complete_;
}

void CompleteFileCheck::Reset() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  answer_.reset();
  path_.clear();
  totalLength_ = 0;
  known_.Clear();
}

KnownBlocks CompleteFileCheck::TakeKnownBlocks() {
  Collect();
  if (reader_.joinable()) return {};
  return std::exchange(known_, KnownBlocks());
}

}  // namespace pagrin
