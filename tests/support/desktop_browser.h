// A web browser of the test's private desktop, a script that notes each argument it is started
// with, one a line, in `trace`. It stands for the user's browser, which opens the HTML documents
// and the web addresses that the desktop hands to it.
#pragma once

#include <filesystem>

namespace kxw::test {

// How the desktop knows its browser.
enum class BrowserRegistration {
  // The default application of "text/html" and of http and https addresses (mimeapps.list).
  kDefaultApplication,
  // As Debian's alternatives register it: the desktop entry names "text/html" and no web
  // address, and the browser is the desktop's x-www-browser (a program of that name in a folder
  // of PATH, under a display) ...
  kXWwwBrowser,
  // ... or the user's $BROWSER.
  kBrowserVariable,
};

// Installs the browser; the environment variables that a registration sets (PATH, DISPLAY,
// BROWSER) are the caller's to restore.
void InstallDesktopWebBrowser(const std::filesystem::path& trace,
                              BrowserRegistration way = BrowserRegistration::kDefaultApplication);

}  // namespace kxw::test
