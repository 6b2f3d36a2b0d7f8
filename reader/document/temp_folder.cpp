#include "reader/document/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/text_ops.h"
#include "platform/win/user_paths.h"

namespace pagrin {
namespace {

bool IsRealFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ReaderTempFolder() {
  const std::string temp = win::TempDir();
  return temp.empty() ? std::string() : temp + "/FKXWTemp";
}

bool PrepareFolder(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat st {};
  if (lstat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return st.st_uid == geteuid() && chmod(folder.c_str(), 0700) == 0;
    if (unlink(folder.c_str()) != 0) return false;
  }
  return mkdir(folder.c_str(), 0700) == 0 || IsRealFolder(folder);
}

void EmptyFolder(const std::string& folder) {
  if (folder.empty() || !IsRealFolder(folder)) return;
  kxw::ClearFolder(folder);
}

}  // namespace pagrin
