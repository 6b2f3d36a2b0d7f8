/*
 * Finds the install folder and derives fixed paths beneath it. ResolveInstallDir normalizes its
 * result, so PathsUnder can append paths that start with "/".
 */
#include "client/base/install_paths.h"

#include <filesystem>

#include "platform/win/registry.h"
#include "platform/win/shell.h"
#include "platform/win/user_paths.h"

namespace harrowen {

std::string NormalizeInstallDir(std::string folder) {
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string ResolveInstallDir(const std::string& programDir) {
  std::string folder = programDir;
  if (const std::string override = win::InstallDirOverride(); !override.empty()) {
    folder = override;
  } else if (const auto recorded =
                 win::Registry::ReadText(win::Hive::LocalMachine, "SOFTWARE\\KXWSoft", "");
             recorded && !recorded->empty()) {
    folder = *recorded;
  }
  // The chosen folder goes through ShortPath before its trailing slashes are removed.
  return NormalizeInstallDir(win::ShortPath(folder));
}

InstallPaths PathsUnder(const std::string& installDir) {
  return InstallPaths{
      installDir + "/Reader/Pagrin ",       installDir + "/BKXWDown.exe ",
      installDir + "/System/SysData.dat",   installDir + "/default/Tssound.wav",
      installDir + "/default/zdypanel.dat",
  };
}

}  // namespace harrowen
