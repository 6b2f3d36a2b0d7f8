// The window operations that the client's helpers offer: finding windows by a part of their
// title (closing them on request) and ending a program whose window no longer answers.
#pragma once

#include <optional>
#include <string>

#include "platform/win/window_directory.h"

namespace win {

// The probe's limit.
inline constexpr int kHungWindowTimeoutMs = 2000;

// Looks for windows whose non-empty title contains `text` (Latin letters in any case). With
// `close`, posts WM_CLOSE to every match, in 20 sweeps over the windows; without it makes one
// sweep. When `found` is given it receives the last match. True when a window matched.
bool FindWindowsByTitle(const std::string& text, bool close,
                        std::optional<WindowInfo>* found = nullptr);

// Takes `window` when both `className` and `title` are empty, else the first window with that
// class and title. When there is one, probes it; when it does not answer within 2,000 ms its
// process is ended and the call waits (processing this program's events) up to three seconds
// for it to be gone. True when there was a window, ended or not.
bool KillWindowIfHung(const std::string& className, const std::string& title,
                      const std::optional<WindowInfo>& window);

}  // namespace win
