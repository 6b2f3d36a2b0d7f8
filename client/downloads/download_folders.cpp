#include "client/downloads/download_folders.h"

#include <algorithm>

#include "common/profile.h"

namespace harrowen {
namespace {

std::string Under(const std::string& installDir, const std::string& tbIni, const char* key,
                  const char* fallback) {
  std::string value = kxw::ReadProfileString(tbIni, "MAIN", key, fallback);
  std::replace(value.begin(), value.end(), '\\', '/');
  return installDir + value;
}

}  // namespace

DownloadFolders ReadDownloadFolders(const std::string& installDir, const std::string& tbIni) {
  return {Under(installDir, tbIni, "TBINI", "\\TBINI"),
          Under(installDir, tbIni, "TBZZ", "\\TBZZ"),
          Under(installDir, tbIni, "TBZZ_ServerDown", "\\TBZZSD"),
          Under(installDir, tbIni, "TBGGFile", "\\TBGGConfig.ini")};
}

}  // namespace harrowen
