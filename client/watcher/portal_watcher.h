// The new-issue watcher of the portal: made over the portal's channel pages (channel 0's
// address, the page cache, the channel browser's document) and what the main window gives
// (sound file, notices, guide opening, the account's r1 value).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/watcher/issue_watcher.h"

namespace harrowen {

class Portal;

// All required: MakePortalWatcher checks them.
struct WatcherWindow {
  std::function<std::string()> soundFile;
  std::function<void(const std::string& title, const std::string& text, const std::string& url)>
      showNotice;
  std::function<void(const std::string& file)> openGuideFile;
  std::function<void(const std::string& value)> updateWatchParam;
};

// The portal must outlive the watcher; its panels may be made later (at its first entry).
std::unique_ptr<IssueWatcher> MakePortalWatcher(Portal& portal, const std::string& installDir,
                                                const std::string& tempDir, WatcherWindow window);

}  // namespace harrowen
