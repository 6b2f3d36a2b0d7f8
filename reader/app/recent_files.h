// The recent-file list: the last documents opened, newest first, kept under the reader's
// per-user profile key as "Recent File List" values "File1" to "FileN".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pagrin {

class RecentFileList {
 public:
  RecentFileList(std::string profileKey, std::size_t capacity);

  // Reads the list from the registry store.
  void Load();
  // Puts the path first (moving it when listed already), drops what passes the capacity and
  // writes the list back.
  void Add(const std::string& path);
  const std::vector<std::string>& Files() const { return files_; }

 private:
  void Save() const;

  std::string key_;
  std::size_t capacity_;
  std::vector<std::string> files_;
};

}  // namespace pagrin
