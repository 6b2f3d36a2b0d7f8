// The hand-over of a second start of a single-instance program: the second start sends its
// message to the running instance's window. The window may not exist yet (the first instance
// is still starting) or any more (it is closing): the second start then waits for it a few
// seconds, and when the first instance ends meanwhile it takes the mutex and becomes the
// instance itself, so that what it carried is never lost.
#pragma once

#include <functional>
#include <optional>

#include "platform/win/named_mutex.h"
#include "platform/win/window_directory.h"

namespace win {

enum class HandOver {
  kDelivered,    // the running instance's window received the message
  kBecameFirst,  // the first instance ended: this process now owns the mutex
  kNoWindow,     // no window appeared within the wait
};

// `mutex` is the one this process found already existing; `deliver` tries once to hand the
// message to the running instance and answers whether it was taken. Tried every 50 ms for
// `waitMs` at most.
HandOver HandOverToRunningInstance(NamedMutex& mutex, const std::function<bool()>& deliver,
                                   int waitMs);

// The plain delivery: `findWindow` looks for the running instance's window; `message` is sent
// to it and waited for until the window has handled it.
HandOver HandOverToRunningInstance(NamedMutex& mutex,
                                   const std::function<std::optional<WindowInfo>()>& findWindow,
                                   const WindowMessage& message, int waitMs);

}  // namespace win
