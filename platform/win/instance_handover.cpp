/*
 * Retries handing a second start's message to the running instance until it is taken, this process
 * gets the mutex, or `waitMs` passes. The window overload wraps find-and-send into that loop and
 * counts only a message the window reported as taken.
 */
#include "platform/win/instance_handover.h"

#include <chrono>
#include <thread>

namespace win {

HandOver HandOverToRunningInstance(NamedMutex& mutex, const std::function<bool()>& deliver,
                                   int waitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    // Delivery is tried before the mutex on each round, so a window that exists wins over a mutex
    // freed at the same moment.
    if (deliver()) return HandOver::kDelivered;
    if (mutex.TryAcquire()) return HandOver::kBecameFirst;
    if (std::chrono::steady_clock::now() >= end) return HandOver::kNoWindow;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

HandOver HandOverToRunningInstance(NamedMutex& mutex,
                                   const std::function<std::optional<WindowInfo>()>& findWindow,
                                   const WindowMessage& message, int waitMs) {
  const auto deliver = [&] {
    const auto window = findWindow();
    if (!window) return false;
    Delivery delivery = Delivery::kNone;
    SendWindowMessage(*window, message, -1, &delivery);
    return delivery == Delivery::kTaken;
  };
  return HandOverToRunningInstance(mutex, deliver, waitMs);
}

}  // namespace win
