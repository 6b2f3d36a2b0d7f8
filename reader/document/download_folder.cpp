#include "reader/document/download_folder.h"

#include <filesystem>

#include "common/profile.h"

namespace pagrin {

std::string DownloadFolderOf(const std::string& readerFolder) {
  namespace fs = std::filesystem;
  fs::path reader = fs::path(readerFolder).lexically_normal();
  // lexically_normal keeps a trailing separator as an empty file name; taking the parent makes
  // "X/Reader/" and "X/Reader" both give X as the install folder.
  if (!reader.has_filename()) reader = reader.parent_path();  // a trailing "/"
  const fs::path installFolder = reader.parent_path();
  std::string folder = kxw::ReadProfileString((installFolder / "System" / "SysData.dat").string(),
                                              "登录配置", "本地文件夹", "");
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (folder.empty()) folder = (installFolder / "MyData").string();
  std::error_code error;
  // The error_code overload makes a missing or unreachable folder give an empty string instead of
  // throwing.
  return fs::is_directory(folder, error) ? folder : std::string();
}

}  // namespace pagrin
