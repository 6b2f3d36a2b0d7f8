// The desktop's web browser in a test: while it lives, the private desktop's browser
// (tests/support/desktop_browser.h), registered in the way given, is a script that notes every
// address the desktop's openers hand to it, so a test sees what the installed program's road
// delivers. NoDesktopBrowser is a desktop without any: no application takes web addresses, no
// browser is named.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/desktop_browser.h"
#include "tests/support/test_folder.h"

namespace kxw::test {

class OpenedAddresses {
 public:
  explicit OpenedAddresses(BrowserRegistration way = BrowserRegistration::kDefaultApplication);
  ~OpenedAddresses();
  OpenedAddresses(const OpenedAddresses&) = delete;
  OpenedAddresses& operator=(const OpenedAddresses&) = delete;

  // The addresses the browser received so far, in order.
  std::vector<std::string> Opened() const;
  // Runs the event loop until `count` addresses came (or a generous time passed); Opened().
  std::vector<std::string> WaitFor(std::size_t count) const;

 private:
  TempFolder folder_;
  std::vector<std::pair<std::string, std::string>> saved_;  // the variables a way sets
};

// While it lives, the desktop's folders of applications and their defaults (data and
// configuration, the user's and the system's) are empty folders of its own, and no browser is
// named by $BROWSER or found under a display.
class NoDesktopBrowser {
 public:
  NoDesktopBrowser();
  ~NoDesktopBrowser();

 private:
  TempFolder folder_;
  std::vector<std::pair<std::string, std::string>> saved_;
  std::vector<std::pair<std::string, std::string>> browserVariables_;
};

}  // namespace kxw::test
