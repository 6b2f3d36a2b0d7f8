/*
 * Decides what a click on a notice may open. A web address goes to the browser. Any other target
 * opens only when it resolves to a regular, non-executable file below the download folder.
 * NoticeOpeners lets callers replace either opener.
 */
#include "client/notices/notice_target.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "client/base/outside_open.h"
#include "client/base/web_address.h"

namespace harrowen {

namespace fs = std::filesystem;

bool IsFinishedDownload(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  std::error_code error;
  // canonical resolves links and ".." and fails on a missing path, so a link inside the folder is
  // judged by the file it leads to.
  const fs::path file = fs::canonical(path, error);
  if (error) return false;
  const fs::path root = fs::canonical(folder, error);
  if (error) return false;
  // Paths are compared by component. With the folder /d/MyData, /d/MyData/a.KXW passes, while
  // /d/MyDataX/a fails and so does /d/MyData itself, where fileAt is at the end.
  const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (rootEnd != root.end() || fileAt == file.end()) return false;  // not below the folder
  struct stat info {};
  if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // An execute bit for the owner, the group or others refuses the file.
  return (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0;
}

bool OpenNoticeTarget(const std::string& target, const std::string& downloadFolder,
                      const NoticeOpeners& openers) {
  if (IsWebAddress(target))
    return openers.openAddress ? openers.openAddress(target) : OpenWebAddress(target);
  if (!IsFinishedDownload(target, downloadFolder)) return false;
  return openers.openFile ? openers.openFile(target) : OpenDocumentOutside(target);
}

}  // namespace harrowen
