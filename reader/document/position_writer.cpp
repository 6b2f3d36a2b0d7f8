/*
 * Runs position stores on one worker thread, fed through a single slot: Post puts a store there,
 * replacing any not yet started, and Loop takes it out. Loop, Wait, Hold and Release share the
 * mutex and condition variable. running_ marks a store in progress, holds_ keeps Loop from
 * starting one, and stopping_ ends the thread.
 */
#include "reader/document/position_writer.h"

namespace pagrin {

PositionWriter::PositionWriter() : thread_(&PositionWriter::Loop, this) {}

PositionWriter::~PositionWriter() {
  // Wait comes first, so a store still in the slot runs before the thread is told to stop.
  Wait();
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void PositionWriter::Post(std::function<void()> store) {
  {
    std::lock_guard guard(mutex_);
    waiting_ = std::move(store);
  }
  changed_.notify_all();
}

void PositionWriter::Wait() {
  std::function<void()> store;
  {
    std::unique_lock guard(mutex_);
    // Returns once nothing runs and either the slot is empty or a hold keeps Loop from taking it;
    // in the held case the caller runs the store itself below.
    changed_.wait(guard, [this] { return !running_ && (!waiting_ || holds_ > 0); });
    store = std::move(waiting_);
    waiting_ = nullptr;
  }
  // Held: the holder's own thread is the one that may write now.
  if (store) store();
}

void PositionWriter::Hold() {
  std::unique_lock guard(mutex_);
  ++holds_;
  changed_.wait(guard, [this] { return !running_; });
}

void PositionWriter::Release() {
  {
    std::lock_guard guard(mutex_);
    if (holds_ > 0) --holds_;
  }
  changed_.notify_all();
}

void PositionWriter::Loop() {
  std::unique_lock guard(mutex_);
  for (;;) {
    changed_.wait(guard, [this] { return stopping_ || (waiting_ && holds_ == 0); });
    if (stopping_) return;
    std::function<void()> store = std::move(waiting_);
    waiting_ = nullptr;
    running_ = true;
    // The mutex is released while the store runs, so Post can refill the slot meanwhile; running_
    // tells Hold and Wait to keep waiting.
    guard.unlock();
    store();
    store = nullptr;
    guard.lock();
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace pagrin
