/*
 * Builds an IssueWatcher from a WatcherHooks set: lambdas over the portal give channel 0's button
 * address, the channel browser's HTML and the kept page HTML, while the window's callbacks for
 * notices, guide opening and r1 updates are moved in. The lambdas hold the portal by reference and
 * look up its panels at each call, so panels made after this call are still found, and a missing
 * panel gives empty text.
 */
#include "client/watcher/portal_watcher.h"

#include <QWebEnginePage>

#include "client/base/required_hooks.h"
#include "client/links/file_transfer.h"
#include "client/portal/channel_pages.h"
#include "client/portal/channel_strip.h"
#include "client/portal/portal_start.h"
#include "client/watcher/sound_player.h"
#include "platform/web/url_cache.h"
#include "platform/web/web_view.h"

namespace harrowen {

std::unique_ptr<IssueWatcher> MakePortalWatcher(Portal& portal, const std::string& installDir,
                                                const std::string& tempDir, WatcherWindow window) {
  RequireHooks("PortalWatcher", {{"soundFile", bool(window.soundFile)}});
  WatcherHooks hooks;
  hooks.pageAddress = [&portal] { return portal.Panel3 ? portal.Panel3->ButtonUrl(0) : ""; };
  hooks.copyCachedEntries = [](const std::string& text, const std::string& folder) {
    web::Cache().CopyCachedEntries(text, folder);
  };
  hooks.readDocument = [&portal](std::function<void(const std::string&)> done) {
    // With no browser yet, the callback is still answered, with empty text.
    if (!portal.CppWebBrowser1) return done("");
    portal.CppWebBrowser1->page()->toHtml(
        [done = std::move(done)](const QString& html) { done(html.toStdString()); });
  };
  hooks.keptPageHtml = [&portal] { return portal.Pages ? portal.Pages->KeptPageHtml() : ""; };
  hooks.updateWatchParam = std::move(window.updateWatchParam);
  // The sound file name is asked for again at each play, so a changed setting needs no new
  // watcher.
  hooks.playSound = [soundFile = std::move(window.soundFile)] { PlaySoundFile(soundFile()); };
  hooks.showNotice = std::move(window.showNotice);
  hooks.downloadToFile = DownloadToFile;
  hooks.openGuideFile = std::move(window.openGuideFile);
  return std::make_unique<IssueWatcher>(installDir, tempDir, std::move(hooks));
}

}  // namespace harrowen
