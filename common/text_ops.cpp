/*
 * Implements the text and folder helpers. SplitText walks a view of the text, cutting off one part
 * per separator, and GetUrlHost and UrlFileName are built on its vector form. PercentDecoded and
 * ShownLineEnds are single passes that copy or fold characters, and ClearFolder lists a folder
 * first and then unlinks what it listed.
 */
#include "common/text_ops.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "common/ascii_case.h"

namespace kxw {
namespace {

constexpr std::string_view kNoFileName = "NotTemp.Txt";
constexpr std::size_t kMaxClearedEntries = 5000;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentDecoded(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the "%": "%41" becomes "A", while a trailing "%4" or "%zz" is
    // copied as it is.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      // Skips the two hex digits just consumed; the loop's ++i then steps past the "%".
      i += 2;
    } else {
      out += plusIsSpace && text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

int SplitText(std::string_view text, std::span<std::string> parts, std::string_view separator) {
  // A span larger than kMaxSplitParts still gets at most 1,000 parts; its slots past that are
  // cleared below.
  const std::size_t capacity = std::min(parts.size(), kMaxSplitParts);
  std::size_t stored = 0;
  if (!text.empty()) {
    std::string_view rest = text;
    bool more = true;
    while (more && stored < capacity) {
      std::size_t found = separator.empty() ? std::string_view::npos : rest.find(separator);
      more = found != std::string_view::npos;
      // Each pass stores one part, so "a;" gives "a" and then an empty part taken from the empty
      // rest.
      parts[stored++] = rest.substr(0, more ? found : rest.size());
      if (more) rest.remove_prefix(found + separator.size());
    }
  }
  // Clearing the rest keeps a reused array from showing parts of an earlier, longer split.
  for (std::size_t i = stored; i < parts.size(); ++i) parts[i].clear();
  return static_cast<int>(stored) - 1;
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator,
                                   std::size_t capacity) {
  std::vector<std::string> parts(std::min(capacity, kMaxSplitParts));
  // The returned last index plus one is the part count; -1 for an empty text shrinks the list to
  // nothing.
  parts.resize(static_cast<std::size_t>(SplitText(text, parts, separator) + 1));
  return parts;
}

bool HasWebAddress(std::string_view text) {
  const std::string lower = ToAsciiLower(text);
  return lower.find("http://") != std::string::npos || lower.find("https://") != std::string::npos;
}

std::string GetUrlHost(std::string_view url) {
  std::vector<std::string> parts = SplitText(url, "/");
  // For "a/b" the split gives two parts; resizing makes parts[2] an empty text instead of an index
  // out of range.
  parts.resize(3);  // parts that were not there read as empty
  const std::string lower = ToAsciiLower(url);
  if (lower.rfind("https://", 0) == 0) return "https://" + parts[2];
  if (lower.find("http://") != std::string::npos) return "http://" + parts[2];
  return parts[0];
}

std::string ShownLineEnds(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      shown += c;
      continue;
    }
    shown += '\n';
    const char other = c == '\r' ? '\n' : '\r';
    if (i + 1 < text.size() && text[i + 1] == other) ++i;
  }
  return shown;
}

std::string UrlFileName(std::string_view url) {
  std::vector<std::string> parts = SplitText(url, "/");
  if (parts.empty()) return std::string(kNoFileName);
  // An empty last part, as for a URL ending in "/", splits into no parts, so `name` is empty too.
  std::vector<std::string> name = SplitText(parts.back(), "?");
  // "." and ".." would name the folder itself or its parent.
  if (name.empty() || name[0].empty() || name[0] == "." || name[0] == "..") {
    return std::string(kNoFileName);
  }
  return name[0];
}

bool ClearFolder(const std::string& folder) {
  if (folder.empty()) return false;
  // Entries are gathered before any is deleted, so the listing never runs over a folder it is
  // itself changing.
  std::vector<std::filesystem::path> entries;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    // The check comes before the push, so exactly 5,000 entries are gathered; subfolders count
    // toward them even though unlink leaves them in place.
    if (entries.size() == kMaxClearedEntries) break;
    entries.push_back(it->path());
  }
  // unlink() removes files and links themselves, and refuses folders.
  for (const std::filesystem::path& entry : entries) ::unlink(entry.c_str());
  return true;
}

}  // namespace kxw
