/*
 * Writes a shell script that appends its first argument, one a line, to the trace file, and makes
 * the private desktop find that script as its browser in one of three ways: desktop entries with
 * defaults in mimeapps.list, an x-www-browser program on PATH under a display, or $BROWSER.
 */
#include "tests/support/desktop_browser.h"

#include <stdlib.h>

#include <fstream>
#include <string>

#include "tests/support/test_folder.h"

namespace kxw::test {

void InstallDesktopWebBrowser(const std::filesystem::path& trace, BrowserRegistration way) {
  namespace fs = std::filesystem;
  // Both folder variables must already be set, as the isolated test environment sets them before
  // any test.
  const fs::path data = getenv("XDG_DATA_HOME");
  const fs::path config = getenv("XDG_CONFIG_HOME");
  const fs::path bin = data / "bin";
  // Only the x-www-browser way needs that exact name, in the folder that is put first on PATH.
  const fs::path program =
      way == BrowserRegistration::kXWwwBrowser ? bin / "x-www-browser" : data / "test-browser.sh";
  fs::create_directories(data / "applications");
  fs::create_directories(bin);
  fs::create_directories(config);
  // Only "$1" is noted, quoted, so an address with spaces or ampersands stays one line of the
  // trace.
  WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + trace.string() + "'\n");
  // Without the execute bit the desktop could not start the script.
  fs::permissions(program, fs::perms::owner_all);
  auto entry = [&](const std::string& name, const char* argument, const char* types) {
    WriteFile(data / "applications" / (name + ".desktop"),
              "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + program.string() + " " +
                  argument + "\nMimeType=" + types + "\nNoDisplay=true\n");
  };
  if (way != BrowserRegistration::kDefaultApplication) {
    entry("test-browser", "%u", "text/html;");
    if (way == BrowserRegistration::kBrowserVariable) {
      setenv("BROWSER", program.c_str(), 1);
    } else {
      const char* path = getenv("PATH");
      // Prepended, so this x-www-browser is found before any of the system's.
      setenv("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
      if (!getenv("DISPLAY")) setenv("DISPLAY", ":0", 1);  // a desktop has one
    }
    return;
  }
  // Documents are handed over by their paths, addresses as they stand.
  entry("test-browser", "%f", "text/html;");
  // Web addresses go to a second entry, since the first hands over paths (%f) and not addresses.
  entry("test-browser-web", "%u", "x-scheme-handler/http;x-scheme-handler/https;");
  // Appended, so lines already in the defaults file are kept.
  std::ofstream(config / "mimeapps.list", std::ios::app)
      << "[Default Applications]\ntext/html=test-browser.desktop\n"
         "x-scheme-handler/http=test-browser-web.desktop\n"
         "x-scheme-handler/https=test-browser-web.desktop\n";
}

}  // namespace kxw::test
