/*
 * Runs the Qt event loop in 20 ms waits until a condition holds or a deadline passes; the stall
 * measure lets a precise 1 ms timer note the gap since its previous tick.
 */
#include "tests/support/run_until.h"

#include <QTest>
#include <QTimer>

#include <algorithm>

namespace kxw::test {

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // Asks once more after the deadline, so work finished during the last wait still counts.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    QTest::qWait(20);
  }
  return true;
}

StallRun RunMeasuringStalls(const std::function<void()>& start, const std::function<bool()>& done,
                            std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  StallRun run;
  Clock::time_point last = Clock::now();
  const auto note = [&] {
    const Clock::time_point now = Clock::now();
    run.longestStallMs =
        std::max(run.longestStallMs, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  };
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  QObject::connect(&heartbeat, &QTimer::timeout, note);
  heartbeat.start(1);
  // Queued so that start runs inside the loop with the heartbeat already ticking; a long start
  // then shows as one long gap.
  QTimer::singleShot(0, &heartbeat, start);
  QTest::qWait(0);
  run.done = RunUntil(done, limit);
  // Counts the gap between the last tick and the end of the run.
  note();
  return run;
}

}  // namespace kxw::test
