// The frame's required hooks for a window that is only a frame: no portal to wait for (the
// maximise toggle always works), the tray icon allowed, and the tray menu's items doing
// nothing.
#pragma once

#include "client/frame/main_frame.h"

namespace harrowen::test {

inline FrameHooks QuietFrameHooks() {
  FrameHooks hooks;
  hooks.portalShown = [] { return true; };
  hooks.showTrayIcon = [] { return true; };
  hooks.menuCommand = [](const std::string&) {};
  return hooks;
}

}  // namespace harrowen::test
