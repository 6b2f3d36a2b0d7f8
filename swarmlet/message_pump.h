// Waiting on the host's thread without stopping it: the thread's Qt events (the control's
// own timers among them) keep running during the wait.
#pragma once

#include <functional>

namespace swarmlet {

// Runs the thread's events for `milliseconds`, or until `done()` answers true (asked every
// 100 ms); answers done()'s last answer (false without `done`). Without a Qt application the
// thread just sleeps between the questions.
bool PumpMessagesFor(int milliseconds, const std::function<bool()>& done = {});

}  // namespace swarmlet
