// TB.INI: the folders of the downloads, named in section "MAIN" of a file shipped in the
// install folder. Each value is appended unchanged to the install folder ("\" read as "/").
#pragma once

#include <string>

namespace harrowen {

inline constexpr char kTbIniName[] = "TB.INI";

struct DownloadFolders {
  std::string stateFolder;   // TBINI: state files of HTTP tasks
  std::string engineFolder;  // TBZZ: the engines' own folder
  std::string guideFolder;   // TBZZ_ServerDown: guide copies, fetched torrents
  std::string adConfigFile;  // TBGGFile: the advertising panel's configuration
};

// The folders under `installDir` that `tbIni` names; a missing file, section or key gives the
// defaults ("\TBINI", "\TBZZ", "\TBZZSD", "\TBGGConfig.ini").
DownloadFolders ReadDownloadFolders(const std::string& installDir, const std::string& tbIni);

// True when `path`, with its links resolved, lies inside `folder`, or is it when `orSelf`.
bool IsInsideFolder(const std::string& path, const std::string& folder, bool orSelf);

}  // namespace harrowen
