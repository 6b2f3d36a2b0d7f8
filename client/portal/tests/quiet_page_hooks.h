// The channel pages' required hooks for pages shown alone: the given query block, no scroll
// position, and no window, watcher or channel strip to tell.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "client/portal/channel_pages.h"

namespace harrowen::test {

inline ChannelPages::Hooks QuietPageHooks(std::function<std::string()> linePar) {
  ChannelPages::Hooks hooks;
  hooks.linePar = std::move(linePar);
  hooks.movePos = [] { return 0; };
  hooks.setWindowWidth = [] {};
  hooks.startWatcher = [] {};
  hooks.clickChannel0 = [] {};
  return hooks;
}

}  // namespace harrowen::test
