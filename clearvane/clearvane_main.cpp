// Clearvane, the uninstall starter: starts BKXWDown.exe of its own folder with the one
// argument "uninstall" and ends at once, showing nothing and reading no command line.
#include <string>

#include "platform/win/shell.h"
#include "platform/win/user_paths.h"

namespace {

// Starts the uninstaller without waiting for it; whether it started is not looked at.
void StartUninstaller() {
  const std::string folder = win::ProgramDir();
  if (folder.empty()) return;
  win::RunFile(folder + "/BKXWDown.exe", {"uninstall"}, false);
}

}  // namespace

int main() {
  StartUninstaller();
  return 0;
}
