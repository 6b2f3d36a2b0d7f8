// The end of the user's session, as the desktop tells a program: SIGTERM (the session or the
// system ends), SIGHUP (the terminal or the session's leader went) and SIGINT (Ctrl+C). A
// program that would lose state by dying there ends in its own order instead: the signal is
// noted in a signal-safe way (a byte into a socket pair) and its ending runs on the main
// thread, from the event loop.
#pragma once

#include <functional>

class QSocketNotifier;
class QTimer;

namespace win {

class SessionEnd {
 public:
  // From now on the three signals call `end` once, from the event loop of the calling (main)
  // thread; a further signal while it runs is ignored. Only one may live at a time.
  explicit SessionEnd(std::function<void()> end);
  // The signals end the process again as by default.
  ~SessionEnd();
  SessionEnd(const SessionEnd&) = delete;
  SessionEnd& operator=(const SessionEnd&) = delete;

 private:
  // Installs the handler for each signal that has neither it nor "ignore".
  static void Arm();

  std::function<void()> end_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* rearm_ = nullptr;
  bool ended_ = false;
};

}  // namespace win
