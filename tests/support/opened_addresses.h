// The desktop's web browser in a test: while it lives, the private desktop's default browser
// (tests/support/desktop_browser.h) is a script that notes every address the desktop's opener
// hands to it, so a test sees what the installed program's road delivers. NoDesktopBrowser is a
// desktop without any: no application takes web addresses.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_folder.h"

namespace kxw::test {

class OpenedAddresses {
 public:
  OpenedAddresses();

  // The addresses the browser received so far, in order.
  std::vector<std::string> Opened() const;
  // Runs the event loop until `count` addresses came (or a generous time passed); Opened().
  std::vector<std::string> WaitFor(std::size_t count) const;

 private:
  TempFolder folder_;
};

// While it lives, the desktop's folders of applications and their defaults (data and
// configuration, the user's and the system's) are empty folders of its own.
class NoDesktopBrowser {
 public:
  NoDesktopBrowser();
  ~NoDesktopBrowser();

 private:
  TempFolder folder_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace kxw::test
