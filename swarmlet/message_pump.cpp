/*
 * Waits in slices of at most 100 ms and asks done() before each slice. A slice runs a nested Qt
 * event loop that a single-shot timer quits, or sleeps when no application exists.
 */
#include "swarmlet/message_pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace swarmlet {

namespace {

constexpr int kQuestionPeriodMs = 100;

void RunEventsFor(int milliseconds) {
  if (!QCoreApplication::instance()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

bool PumpMessagesFor(int milliseconds, const std::function<bool()>& done) {
  auto finished = [&] { return done && done(); };
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (finished()) return true;
    const auto left = milliseconds - clock.elapsed();
    // Asked once more, so a condition met in the last slice still counts.
    if (left <= 0) return finished();
    RunEventsFor(static_cast<int>(std::min<qint64>(left, kQuestionPeriodMs)));
  }
}

}  // namespace swarmlet
