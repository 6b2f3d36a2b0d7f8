/*
 * Reads the download folders from the MAIN section of the INI file and tests whether a path lies
 * within a folder. Each folder is the install folder followed by the key's value, with backslashes
 * turned into slashes.
 */
#include "client/downloads/download_folders.h"

#include <algorithm>
#include <filesystem>

#include "common/profile.h"

namespace harrowen {
namespace {

std::string Under(const std::string& installDir, const std::string& tbIni, const char* key,
                  const char* fallback) {
  std::string value = kxw::ReadProfileString(tbIni, "MAIN", key, fallback);
  std::replace(value.begin(), value.end(), '\\', '/');
  // The value is appended with no separator added, so it must begin with one. With installDir
  // "/opt/app" and the default "\TBZZ", the result is "/opt/app/TBZZ".
  return installDir + value;
}

}  // namespace

DownloadFolders ReadDownloadFolders(const std::string& installDir, const std::string& tbIni) {
  return {Under(installDir, tbIni, "TBINI", "\\TBINI"), Under(installDir, tbIni, "TBZZ", "\\TBZZ"),
          Under(installDir, tbIni, "TBZZ_ServerDown", "\\TBZZSD"),
          Under(installDir, tbIni, "TBGGFile", "\\TBGGConfig.ini")};
}

bool IsInsideFolder(const std::string& path, const std::string& folder, bool orSelf) {
  if (path.empty() || folder.empty()) return false;
  std::error_code error;
  namespace fs = std::filesystem;
  const fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return false;
  const fs::path root = fs::weakly_canonical(folder, error);
  if (error) return false;
  const fs::path relative = resolved.lexically_relative(root);
  // An empty result means the two paths share no root. For folder "/a/b": "/a/b/c" gives "c"
  // (inside), "/a" gives ".." (outside), and "/a/b" gives ".", which is accepted only with orSelf.
  if (relative.empty() || *relative.begin() == "..") return false;
  return orSelf || relative != ".";
}

}  // namespace harrowen
