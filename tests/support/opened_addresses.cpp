/*
 * OpenedAddresses saves the browser variables, installs the browser script with its trace in a
 * private folder, reads that trace back line by line, and restores the variables when it ends.
 * NoDesktopBrowser points the four desktop folder variables at empty folders of its own, unsets
 * BROWSER, DISPLAY and WAYLAND_DISPLAY, and puts all of them back in its destructor.
 */
#include "tests/support/opened_addresses.h"

#include <stdlib.h>

#include <QCoreApplication>

#include <fstream>

#include "tests/fixtures/wait_until.h"
#include "tests/support/desktop_browser.h"

namespace kxw::test {
namespace {

// The desktop's folders that name its applications and their defaults.
constexpr const char* kDesktopFolders[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS",
                                           "XDG_CONFIG_DIRS"};

// What a browser's registration or its absence sets.
constexpr const char* kBrowserVariables[] = {"PATH", "DISPLAY", "WAYLAND_DISPLAY", "BROWSER"};

// Variables that are unset are left out, so restoring them means unsetting them.
std::vector<std::pair<std::string, std::string>> SavedVariables() {
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : kBrowserVariables)
    if (const char* value = getenv(name)) saved.emplace_back(name, value);
  return saved;
}

void RestoreVariables(const std::vector<std::pair<std::string, std::string>>& saved) {
  // Unsetting all four first undoes what the registration added: a BROWSER that was unset before
  // the kBrowserVariable way set it ends unset again.
  for (const char* name : kBrowserVariables) unsetenv(name);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace

// The variables are saved in the initializer, before InstallDesktopWebBrowser changes PATH,
// DISPLAY or BROWSER.
OpenedAddresses::OpenedAddresses(BrowserRegistration way) : saved_(SavedVariables()) {
  InstallDesktopWebBrowser(folder_ / "opened", way);
}

OpenedAddresses::~OpenedAddresses() { RestoreVariables(saved_); }

std::vector<std::string> OpenedAddresses::Opened() const {
  std::vector<std::string> opened;
  // Before the first address the trace file does not exist, so the result is empty.
  std::ifstream in(folder_ / "opened");
  for (std::string line; std::getline(in, line);) opened.push_back(line);
  return opened;
}

std::vector<std::string> OpenedAddresses::WaitFor(std::size_t count) const {
  // The result of WaitUntil is ignored: after its time runs out, whatever has arrived is returned.
  // Events are processed so that openers driven by Qt's event loop get to run; without an
  // application only the file is polled.
  WaitUntil([&] {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    return Opened().size() >= count;
  });
  return Opened();
}

NoDesktopBrowser::NoDesktopBrowser() {
  // Pointing the system folders XDG_DATA_DIRS and XDG_CONFIG_DIRS at empty folders too hides the
  // installed applications as well as the user's.
  for (const char* name : kDesktopFolders) {
    const char* value = getenv(name);
    if (value) saved_.emplace_back(name, value);
    const std::filesystem::path folder = folder_ / name;
    std::filesystem::create_directories(folder);
    setenv(name, folder.c_str(), 1);
  }
  // Saved before the unsetting below; PATH is saved and restored with the rest, though it is not
  // changed here.
  browserVariables_ = SavedVariables();
  // The portable openers' own choices: $BROWSER, and x-www-browser under a display.
  for (const char* name : {"BROWSER", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
}

NoDesktopBrowser::~NoDesktopBrowser() {
  // Unsetting first leaves a variable that had no value before the test without one again.
  for (const char* name : kDesktopFolders) unsetenv(name);
  for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  RestoreVariables(browserVariables_);
}

}  // namespace kxw::test
