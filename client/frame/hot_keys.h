// Global hot keys (Ctrl + a function key) where the desktop allows them: on X11 the key is
// grabbed on the root window; elsewhere (Wayland, offscreen) registering fails quietly and
// the program goes on without the key.
//
// Main thread only; the pressed key is reported through the hook given at construction,
// from the event loop.
#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>
#include <map>

namespace harrowen {

class GlobalHotKeys : public QAbstractNativeEventFilter {
 public:
  // `onHotKey` gets the id of a pressed key; it is required (checked here).
  explicit GlobalHotKeys(std::function<void(int id)> onHotKey);
  ~GlobalHotKeys() override;

  // Ctrl + F`functionKey` (1 to 12) under `id`, replacing an earlier key of that id. False
  // where global keys are not available or the desktop refused the key.
  bool Register(int id, int functionKey);
  void Unregister(int id);
  void UnregisterAll();

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  std::function<void(int id)> onHotKey_;
  std::map<int, unsigned> keys_;  // id -> key code
};

}  // namespace harrowen
