// Where Harrowen's install tree is and the paths derived from it. Paths use "/" and carry no
// trailing "/"; the root folder becomes the empty text, so that appending "/System/..." gives
// a valid path (as a drive root once became "C:").
#pragma once

#include <string>

namespace harrowen {

// The install folder: the environment's override (KXW_INSTALL_DIR) when set, else the default
// value of HKEY_LOCAL_MACHINE\SOFTWARE\KXWSoft (written by the install step) when it names a
// folder, else `programDir`.
std::string ResolveInstallDir(const std::string& programDir);

// Without trailing "/"; "/" becomes "".
std::string NormalizeInstallDir(std::string folder);

struct InstallPaths {
  std::string readerCommand;  // the reader program with one trailing blank
  std::string downCommand;    // the outside page-title program with one trailing blank
  std::string settingsFile;
  std::string soundFile;
  std::string linksFile;
};
InstallPaths PathsUnder(const std::string& installDir);

}  // namespace harrowen
