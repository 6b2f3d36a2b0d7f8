/*
 * Deletes a task's files, then removes the folders they leave empty, stopping below the given top
 * folder. A folder is pruned only after its file is confirmed gone. Filesystem errors are
 * swallowed through error_code and show only in the result and a debug trace.
 */
#include "swarmlet/task_files.h"

#include <filesystem>

#include "swarmlet/swarmlet_log.h"

namespace swarmlet {

namespace fs = std::filesystem;

namespace {

// Removes the empty folders from `from` up to, not including, `folder`.
void RemoveEmptyFolders(fs::path from, const fs::path& folder) {
  std::error_code error;
  const fs::path top = folder.lexically_normal();
  for (fs::path at = from.lexically_normal(); !at.empty() && at != top && at != at.parent_path();
       at = at.parent_path()) {
    const auto relative = at.lexically_relative(top);
    // Example: from "/d/Show/sub" with folder "/d", it removes "sub", then "Show", then stops. A
    // path outside "/d" stops at once.
    if (relative.empty() || *relative.begin() == "..") return;  // not inside the folder
    if (!fs::is_directory(at, error) || !fs::is_empty(at, error) || !fs::remove(at, error)) return;
  }
}

}  // namespace

bool DeleteTaskFiles(const std::vector<std::string>& files, const std::string& folder) {
  bool deleted = true;
  for (const std::string& file : files) {
    std::error_code error;
    fs::remove(file, error);
    if (fs::symlink_status(file, error).type() != fs::file_type::not_found) {
      qCDebug(lcSwarmlet) << "a file of a deleted task stayed:" << file.c_str();
      deleted = false;
      continue;
    }
    RemoveEmptyFolders(fs::path(file).parent_path(), folder);
  }
  return deleted;
}

}  // namespace swarmlet
