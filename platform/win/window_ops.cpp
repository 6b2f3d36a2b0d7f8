/*
 * Builds title search and hung-window handling on the directory. Each sweep lists live windows
 * afresh and posts WM_CLOSE to title matches, while the kill path resolves a target and leaves
 * probing and killing to ProbeWindow.
 */
#include "platform/win/window_ops.h"

#include <QCoreApplication>

namespace win {

bool FindWindowsByTitle(const std::string& text, bool close, std::optional<WindowInfo>* found) {
  // Later sweeps reach windows still listed after earlier WM_CLOSE posts; failed posts are
  // ignored.
  const int sweeps = close ? 20 : 1;
  bool matched = false;
  for (int sweep = 0; sweep < sweeps; ++sweep) {
    for (WindowInfo& window : ListWindows()) {
      if (window.title.empty() || !TitleContains(window.title, text)) continue;
      matched = true;
      if (close) {
        WindowMessage message;
        message.message = kMsgClose;
        PostWindowMessage(window, message);
      }
      if (found) *found = std::move(window);
    }
  }
  return matched;
}

bool KillWindowIfHung(const std::string& className, const std::string& title,
                      const std::optional<WindowInfo>& window) {
  const std::optional<WindowInfo> target =
      className.empty() && title.empty() ? window : FindWindow(className, title);
  if (!target) return false;
  ProbeWindow(*target, kHungWindowTimeoutMs, 3000, [] {
    // Keeps this program's events flowing during the settle wait, but only once an application
    // object exists.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  });
  return true;
}

}  // namespace win
