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

}  // namespace

OpenedAddresses::OpenedAddresses() { InstallDesktopWebBrowser(folder_ / "opened"); }

std::vector<std::string> OpenedAddresses::Opened() const {
  std::vector<std::string> opened;
  std::ifstream in(folder_ / "opened");
  for (std::string line; std::getline(in, line);) opened.push_back(line);
  return opened;
}

std::vector<std::string> OpenedAddresses::WaitFor(std::size_t count) const {
  WaitUntil([&] {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    return Opened().size() >= count;
  });
  return Opened();
}

NoDesktopBrowser::NoDesktopBrowser() {
  for (const char* name : kDesktopFolders) {
    const char* value = getenv(name);
    if (value) saved_.emplace_back(name, value);
    const std::filesystem::path folder = folder_ / name;
    std::filesystem::create_directories(folder);
    setenv(name, folder.c_str(), 1);
  }
  if (const char* browser = getenv("BROWSER")) saved_.emplace_back("BROWSER", browser);
  unsetenv("BROWSER");  // the portable opener's own choice
}

NoDesktopBrowser::~NoDesktopBrowser() {
  for (const char* name : kDesktopFolders) unsetenv(name);
  for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace kxw::test
