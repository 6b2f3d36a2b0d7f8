#include "tests/support/desktop_browser.h"

#include <stdlib.h>

#include <fstream>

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
  WriteFile(data / "applications" / "test-browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + program.string() +
                " %f\nMimeType=text/html;\nNoDisplay=true\n");
  std::ofstream(config / "mimeapps.list", std::ios::app)
      << "[Default Applications]\ntext/html=test-browser.desktop\n";
}

}  // namespace kxw::test
