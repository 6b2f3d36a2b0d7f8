// The state file of an HTTP download: what is being downloaded, where to, and what the
// server said of the file, so that a later engine can continue it. A small text file of
// "key=value" lines behind a signature line; written to a side file and renamed into place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace httpftp {

struct SavedDownload {
  std::string url;
  std::string folder;
  std::string file_name;
  std::string referer;
  std::int64_t file_size = -1;  // -1 while unknown
  std::string validator;        // the server's ETag or Last-Modified of the file, if any
  bool finished = false;
};

// Writes the state file; false when it cannot (or a value holds a line break).
bool SaveState(const std::string& path, const SavedDownload& download);

// Reads a state file written by SaveState; nothing when it is missing or not one.
std::optional<SavedDownload> LoadState(const std::string& path);

}  // namespace httpftp
