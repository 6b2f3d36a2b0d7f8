/*
 * Turns a SavedDownload into a signature line followed by key=value lines, and back again.
 * SaveState refuses values that hold line breaks, writes the whole text to a side file, then
 * renames it into place. LoadState checks the signature and accepts keys in any order. It skips
 * lines without '=', ignores unknown keys, and succeeds only when both url and file lines are
 * present.
 */
#include "platform/httpftp/state_file.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace httpftp {

namespace {

constexpr char kSignature[] = "KXW HTTP download state 1";
constexpr std::size_t kMaxStateBytes = 64 * 1024;

// A value with CR or LF would be read back as a separate line, possibly as another key.
bool OneLine(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

}  // namespace

bool SaveState(const std::string& path, const SavedDownload& download) {
  if (path.empty()) return false;
  for (const std::string* value : {&download.url, &download.folder, &download.file_name,
                                   &download.referer, &download.validator})
    if (!OneLine(*value)) return false;
  std::ostringstream text;
  text << kSignature << "\n"
       << "url=" << download.url << "\n"
       << "folder=" << download.folder << "\n"
       << "file=" << download.file_name << "\n"
       << "referer=" << download.referer << "\n"
       << "size=" << download.file_size << "\n"
       << "validator=" << download.validator << "\n"
       << "finished=" << (download.finished ? 1 : 0) << "\n";
  // Writing to the side file first means a save that fails part-way leaves the previous state file
  // untouched.
  std::string side = path + ".new";
  {
    std::ofstream out(side, std::ios::binary | std::ios::trunc);
    out << text.str();
    // A failed open or write shows up here; the side file may then be left behind.
    if (!out.flush()) return false;
  }
  return std::rename(side.c_str(), path.c_str()) == 0;
}

std::optional<SavedDownload> LoadState(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line != kSignature) return std::nullopt;
  SavedDownload download;
  // Line breaks are not counted, so the 64 KiB cap applies to line contents only.
  std::size_t total = line.size();
  bool has_url = false, has_file = false;
  while (std::getline(in, line)) {
    total += line.size();
    if (total > kMaxStateBytes) return std::nullopt;
    auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "url") {
      download.url = value;
      has_url = true;
    } else if (key == "folder") {
      download.folder = value;
    } else if (key == "file") {
      download.file_name = value;
      has_file = true;
    } else if (key == "referer") {
      download.referer = value;
    } else if (key == "size") {
      std::int64_t size = -1;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
      // A negative or unparsable size reads as -1. from_chars stops at the first non-digit, so
      // "12x" still gives 12.
      download.file_size = ec == std::errc() && size >= 0 ? size : -1;
    } else if (key == "validator") {
      download.validator = value;
    } else if (key == "finished") {
      download.finished = value == "1";
    }
  }
  // For duplicate keys the last line wins; missing optional keys keep their struct defaults.
  if (!has_url || !has_file) return std::nullopt;
  return download;
}

}  // namespace httpftp
