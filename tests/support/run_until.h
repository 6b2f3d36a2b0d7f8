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

struct StallRun {
  bool done = false;
  double longestStallMs = 0;  // the longest time the event loop could not answer
};

// Calls `start` from the event loop, then runs it until `done` answers true or `limit` has
// passed, while a heartbeat timer of 1 ms notes every gap between its ticks: the longest gap
// is the longest stall of the loop (how the benchmarks measure it).
StallRun RunMeasuringStalls(const std::function<void()>& start, const std::function<bool()>& done,
                            std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace kxw::test
