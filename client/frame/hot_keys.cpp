/*
 * Grabs Ctrl plus a function key on the X11 root window and reports each press by its id through
 * the hook, using a native event filter installed at construction. Register looks up the key code,
 * checks that the plain Ctrl grab succeeds, then grabs the lock-state variants and records the id
 * in keys_. Unregister and UnregisterAll release the same four combinations. Without X11 support
 * compiled in, registering always fails and the filter passes every event.
 */
#include "client/frame/hot_keys.h"

#include <QGuiApplication>

#include <cstdlib>
#include <optional>
#include <utility>

#include "client/base/required_hooks.h"

#ifdef KXW_HAVE_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#endif

namespace harrowen {

namespace {

#ifdef KXW_HAVE_X11
struct X11Desktop {
  xcb_connection_t* connection = nullptr;
  Display* display = nullptr;
  xcb_window_t root = 0;
};

// Only the first screen's root window is used; a missing application, connection, display or
// screen gives no desktop.
std::optional<X11Desktop> Desktop() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection() || !x11->display()) return std::nullopt;
  X11Desktop desktop{x11->connection(), x11->display(), 0};
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(desktop.connection));
  if (!screens.rem) return std::nullopt;
  desktop.root = screens.data->root;
  return desktop;
}

// The key counts with or without Num Lock and Caps Lock.
constexpr uint16_t kLockCombinations[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                          XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

void Ungrab(const X11Desktop& desktop, unsigned code) {
  for (uint16_t locks : kLockCombinations)
    xcb_ungrab_key(desktop.connection, static_cast<xcb_keycode_t>(code), desktop.root,
                   XCB_MOD_MASK_CONTROL | locks);
  xcb_flush(desktop.connection);
}
#endif

}  // namespace

GlobalHotKeys::GlobalHotKeys(std::function<void(int id)> onHotKey)
    : onHotKey_(std::move(onHotKey)) {
  RequireHooks("GlobalHotKeys", {{"onHotKey", bool(onHotKey_)}});
  if (qGuiApp) qGuiApp->installNativeEventFilter(this);
}

GlobalHotKeys::~GlobalHotKeys() {
  UnregisterAll();
  if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

bool GlobalHotKeys::Register(int id, int functionKey) {
  Unregister(id);
  if (functionKey < 1 || functionKey > 12) return false;
#ifdef KXW_HAVE_X11
  const auto desktop = Desktop();
  if (!desktop) return false;
  // The F1 to F12 keysyms are consecutive, so F3 is XK_F1 + 2; a keysym with no key on this
  // keyboard gives code 0.
  const unsigned code = XKeysymToKeycode(desktop->display, XK_F1 + (functionKey - 1));
  if (code == 0) return false;
  // The plain key is asked for first: a refusal means another program holds it.
  xcb_void_cookie_t cookie = xcb_grab_key_checked(
      desktop->connection, 1, desktop->root, XCB_MOD_MASK_CONTROL, static_cast<xcb_keycode_t>(code),
      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  // A refused grab comes back as an error that the caller must free. Unregister has already run,
  // so the id is left with no key.
  if (xcb_generic_error_t* error = xcb_request_check(desktop->connection, cookie)) {
    free(error);
    return false;
  }
  for (uint16_t locks : kLockCombinations)
    if (locks != 0)
      xcb_grab_key(desktop->connection, 1, desktop->root, XCB_MOD_MASK_CONTROL | locks,
                   static_cast<xcb_keycode_t>(code), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  xcb_flush(desktop->connection);
  // The id is stored with the key code rather than the function key, because presses are matched
  // by code.
  keys_[id] = code;
  return true;
#else
  return false;
#endif
}

void GlobalHotKeys::Unregister(int id) {
  const auto key = keys_.find(id);
  if (key == keys_.end()) return;
#ifdef KXW_HAVE_X11
  if (const auto desktop = Desktop()) Ungrab(*desktop, key->second);
#endif
  keys_.erase(key);
}

void GlobalHotKeys::UnregisterAll() {
  while (!keys_.empty()) Unregister(keys_.begin()->first);
}

bool GlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#ifdef KXW_HAVE_X11
  if (keys_.empty() || eventType != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The high bit of response_type marks events sent by other clients; masking it lets those count
  // as key presses too.
  if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
  auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
  constexpr uint16_t kModifiers =
      XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
  // Ctrl must be held, and Shift, Mod1 and Mod4 must not be; the lock bits do not matter here.
  if ((key->state & kModifiers) != XCB_MOD_MASK_CONTROL) return false;
  for (const auto& [id, code] : keys_) {
    if (code != key->detail) continue;
    onHotKey_(id);
    return true;
  }
#else
  (void)eventType;
  (void)message;
#endif
  return false;
}

}  // namespace harrowen
