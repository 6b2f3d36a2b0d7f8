// Running the event loop of a test program until a condition holds, for tests whose work
// arrives through timers and queued events on the main thread (poll, then assert the outcome,
// never the time it took).
#pragma once

#include <chrono>
#include <functional>

namespace kxw::test {

// Runs the event loop until `done` answers true or `limit` has passed; answers done().
bool RunUntil(const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace kxw::test
