#include "reader/document/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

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
  if (temp.empty()) {
    // Said once: every spread is then rendered from its pages each time it is shown.
    static std::once_flag told;
    std::call_once(told, [] {
      std::fprintf(stderr,
                   "Pagrin: no private temporary folder can be made (KXW_TEMP_DIR, "
                   "KXW_RUNTIME_DIR); the render cache is off\n");
    });
    return {};
  }
  return temp + "/FKXWTemp";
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
