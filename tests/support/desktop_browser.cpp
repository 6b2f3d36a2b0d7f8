#include "tests/support/desktop_browser.h"

#include <stdlib.h>

#include <fstream>
#include <string>
#include <tuple>

#include "tests/support/test_folder.h"

namespace kxw::test {

void InstallDesktopWebBrowser(const std::filesystem::path& trace) {
  namespace fs = std::filesystem;
  const fs::path data = getenv("XDG_DATA_HOME");
  const fs::path config = getenv("XDG_CONFIG_HOME");
  const fs::path program = data / "test-browser.sh";
  fs::create_directories(data / "applications");
  fs::create_directories(config);
  WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + trace.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  // Documents are handed over by their paths, addresses as they stand.
  for (const auto& [name, argument, types] :
       {std::tuple{"test-browser", "%f", "text/html;"},
        std::tuple{"test-browser-web", "%u", "x-scheme-handler/http;x-scheme-handler/https;"}})
    WriteFile(data / "applications" / (std::string(name) + ".desktop"),
              "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + program.string() + " " +
                  argument + "\nMimeType=" + types + "\nNoDisplay=true\n");
  std::ofstream(config / "mimeapps.list", std::ios::app)
      << "[Default Applications]\ntext/html=test-browser.desktop\n"
         "x-scheme-handler/http=test-browser-web.desktop\n"
         "x-scheme-handler/https=test-browser-web.desktop\n";
}

}  // namespace kxw::test
