// The end of a Qt program's global thread pool.
#pragma once

#include <chrono>

namespace win {

// Ends the threads of Qt's global thread pool (Qt's painter fills large areas on them) and
// waits, at most `limit`, until they have left the process. Qt ends them itself when the
// application object goes, but without joining them: a thread could still be releasing its
// data while the process exited, and the test build's leak check then reported that data.
// Called after the event loop, while the application object still exists. Threads of other
// pools (Qt's host-name lookups keep one) bear the same name: with one of those alive the
// wait lasts the whole `limit`.
void EndPooledThreads(std::chrono::milliseconds limit = std::chrono::seconds(1));

}  // namespace win
