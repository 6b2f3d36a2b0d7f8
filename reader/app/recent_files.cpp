/*
 * Keeps the recently opened paths, newest first, as current-user registry values under the profile
 * key's "Recent File List". There is one value per slot up to the capacity. Load reads the values
 * back and skips missing or empty ones; Add reorders the list and rewrites every slot.
 */
#include "reader/app/recent_files.h"

#include <algorithm>

#include "platform/win/registry.h"

namespace pagrin {
namespace {

// Slot 0 is named "File1".
std::string ValueName(std::size_t index) { return "File" + std::to_string(index + 1); }

}  // namespace

RecentFileList::RecentFileList(std::string profileKey, std::size_t capacity)
    : key_(std::move(profileKey) + "\\Recent File List"), capacity_(capacity) {}

void RecentFileList::Load() {
  files_.clear();
  for (std::size_t i = 0; i < capacity_; ++i) {
    auto file = win::Registry::ReadText(win::Hive::CurrentUser, key_, ValueName(i));
    if (file && !file->empty()) files_.push_back(std::move(*file));
  }
}

void RecentFileList::Add(const std::string& path) {
  if (path.empty() || capacity_ == 0) return;
  // Removes every exact, case-sensitive copy of the path, so it is listed only once.
  std::erase(files_, path);
  files_.insert(files_.begin(), path);
  if (files_.size() > capacity_) files_.resize(capacity_);
  Save();
}

void RecentFileList::Save() const {
  for (std::size_t i = 0; i < capacity_; ++i) {
    if (i < files_.size()) {
      win::Registry::WriteText(win::Hive::CurrentUser, key_, ValueName(i), files_[i]);
    } else {
      // Slots past the list's end are deleted so that a longer earlier list does not come back on
      // the next Load.
      win::Registry::DeleteValue(win::Hive::CurrentUser, key_, ValueName(i));
    }
  }
}

}  // namespace pagrin
