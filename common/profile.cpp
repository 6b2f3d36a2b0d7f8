#include "common/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "common/ascii_case.h"
#include "common/codepage.h"

namespace kxw {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBlanks = " \t\r\f\v";
constexpr std::string_view kNewLine = "\r\n";
// Characters that would break a value, key or section out of its line.
constexpr std::string_view kLineBreaks{"\r\n\0", 3};

std::string_view Trim(std::string_view text) {
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// A value wrapped in a pair of matching quotes loses them.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

enum class LineKind { kOther, kSection, kKey };

// One line of the file. `raw` and `ending` are the bytes on disk; `name` and `value` are the
// decoded, trimmed section name or key and its (unquoted) value.
struct ProfileLine {
  std::string raw;
  std::string ending;  // "\r\n", "\n", or empty for a last line without one
  LineKind kind = LineKind::kOther;
  std::string name;
  std::string value;
};

// Decodes a line before looking at it: GBK trail bytes can look like ASCII, "[" and "]".
void Classify(ProfileLine& line) {
  std::string decoded = FromGbk(line.raw);
  std::string_view text = Trim(decoded);
  if (text.empty() || text.front() == ';') return;
  if (text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return;
    line.kind = LineKind::kSection;
    line.name = Trim(text.substr(1, close - 1));
    return;
  }
  size_t equals = text.find('=');
  if (equals == std::string_view::npos) return;
  std::string_view key = Trim(text.substr(0, equals));
  if (key.empty()) return;
  line.kind = LineKind::kKey;
  line.name = key;
  line.value = Unquote(Trim(text.substr(equals + 1)));
}

std::vector<ProfileLine> ParseLines(std::string_view bytes) {
  std::vector<ProfileLine> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t newline = bytes.find('\n', pos);
    size_t end = newline == std::string_view::npos ? bytes.size() : newline + 1;
    std::string_view whole = bytes.substr(pos, end - pos);
    size_t length = whole.size();
    if (length > 0 && whole[length - 1] == '\n') {
      --length;
      if (length > 0 && whole[length - 1] == '\r') --length;
    }
    ProfileLine line;
    line.raw = whole.substr(0, length);
    line.ending = whole.substr(length);
    Classify(line);
    lines.push_back(std::move(line));
    pos = end;
  }
  return lines;
}

std::string JoinLines(const std::vector<ProfileLine>& lines) {
  std::string bytes;
  for (const ProfileLine& line : lines) bytes += line.raw + line.ending;
  return bytes;
}

// Lines [begin, end) of one section: `begin` is its header.
struct SectionRange {
  size_t begin;
  size_t end;
};

SectionRange SectionAt(const std::vector<ProfileLine>& lines, size_t header) {
  size_t end = header + 1;
  while (end < lines.size() && lines[end].kind != LineKind::kSection) ++end;
  return {header, end};
}

std::optional<SectionRange> FindSection(const std::vector<ProfileLine>& lines,
                                        std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == LineKind::kSection && EqualsIgnoringAsciiCase(lines[i].name, section)) {
      return SectionAt(lines, i);
    }
  }
  return std::nullopt;
}

// Adds `name` unless the list already holds it in some letter case.
void AddOnce(std::vector<std::string>& names, const std::string& name) {
  for (const std::string& known : names) {
    if (EqualsIgnoringAsciiCase(known, name)) return;
  }
  names.push_back(name);
}

bool IsKeyLine(const ProfileLine& line, std::string_view key) {
  return line.kind == LineKind::kKey && EqualsIgnoringAsciiCase(line.name, key);
}

// The whole file; nullopt when it cannot be read. A missing file reads as empty when
// `missingIsEmpty` is set.
std::optional<std::string> LoadBytes(const std::string& file, bool missingIsEmpty) {
  std::error_code ec;
  if (missingIsEmpty && !fs::exists(fs::status(file, ec))) {
    if (!ec || ec == std::errc::no_such_file_or_directory) return std::string();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

std::optional<std::vector<ProfileLine>> LoadLines(const std::string& file, bool missingIsEmpty) {
  std::optional<std::string> bytes = LoadBytes(file, missingIsEmpty);
  if (!bytes) return std::nullopt;
  return ParseLines(*bytes);
}

std::optional<std::string> FindValue(const std::string& file, std::string_view section,
                                     std::string_view key) {
  std::optional<std::vector<ProfileLine>> lines = LoadLines(file, false);
  if (!lines) return std::nullopt;
  std::optional<SectionRange> range = FindSection(*lines, Trim(section));
  if (!range) return std::nullopt;
  key = Trim(key);
  for (size_t i = range->begin + 1; i < range->end; ++i) {
    if (IsKeyLine((*lines)[i], key)) return (*lines)[i].value;
  }
  return std::nullopt;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Replaces `file` by `bytes` through a temporary file in the same folder, so that readers see
// either the old or the new file. A symbolic link is kept and its target replaced; the file
// keeps its permissions, and a new one gets the usual ones (0666 less the umask).
bool ReplaceFile(const std::string& file, std::string_view bytes) {
  std::error_code ec;
  fs::path target = file;
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    target = fs::weakly_canonical(target, ec);
    if (ec) return false;
  }
  struct stat old {};
  bool existed = ::stat(target.c_str(), &old) == 0;

  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::random_device rng;
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rng()));
    temp = folder / ("." + target.filename().string() + suffix);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // The permissions first: a file readable by its user alone is never readable by others,
  // not even as the temporary copy.
  bool ok = (!existed || ::fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, bytes) &&
            ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// Writes the changed lines back, unless nothing changed.
bool SaveLines(const std::string& file, const std::vector<ProfileLine>& lines,
               std::string_view before) {
  std::string after = JoinLines(lines);
  if (after == before) return true;
  return ReplaceFile(file, after);
}

ProfileLine NewLine(std::string raw) {
  ProfileLine line;
  line.raw = std::move(raw);
  line.ending = kNewLine;
  return line;
}

// Makes sure the line ends, so that a new line can follow it.
void EndLine(ProfileLine& line) {
  if (line.ending.empty()) line.ending = kNewLine;
}

// The bytes of a key line up to its value: the key as written, "=" and the blanks after it.
// "=" and blanks are never the trail byte of a GBK character, so raw bytes can be searched.
std::string KeyPrefix(const std::string& raw) {
  size_t equals = raw.find('=');
  size_t value = raw.find_first_not_of(" \t", equals + 1);
  return raw.substr(0, value == std::string::npos ? equals + 1 : value);
}

bool ValidSection(std::string_view section) {
  return !section.empty() && section.find_first_of(kLineBreaks) == std::string_view::npos &&
         section.find(']') == std::string_view::npos;
}

bool ValidKey(std::string_view key) {
  return !key.empty() && key.find_first_of(kLineBreaks) == std::string_view::npos &&
         key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';';
}

}  // namespace

std::string ReadProfileString(const std::string& file, std::string_view section,
                              std::string_view key, std::string_view fallback) {
  std::optional<std::string> value = FindValue(file, section, key);
  return value ? *value : std::string(fallback);
}

namespace {

int IntOf(const std::string* value, int fallback) {
  if (!value || value->empty()) return fallback;
  std::string_view text = Trim(*value);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
  int64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    number = std::min<int64_t>(number * 10 + (c - '0'), limit);
  }
  return static_cast<int>(negative ? -number : number);
}

}  // namespace

int ReadProfileInt(const std::string& file, std::string_view section, std::string_view key,
                   int fallback) {
  std::optional<std::string> value = FindValue(file, section, key);
  return IntOf(value ? &*value : nullptr, fallback);
}

ProfileFile::ProfileFile(const std::string& file) {
  std::optional<std::vector<ProfileLine>> lines = LoadLines(file, true);
  if (!lines) return;
  std::map<std::string, std::string>* current = nullptr;
  for (ProfileLine& line : *lines) {
    if (line.kind == LineKind::kSection) {
      // Only the first section of a name counts.
      auto [at, added] = sections_.try_emplace(ToAsciiLower(line.name));
      current = added ? &at->second : nullptr;
    } else if (line.kind == LineKind::kKey && current) {
      current->try_emplace(ToAsciiLower(line.name), std::move(line.value));
    }
  }
}

const std::string* ProfileFile::Find(std::string_view section, std::string_view key) const {
  const auto found = sections_.find(ToAsciiLower(Trim(section)));
  if (found == sections_.end()) return nullptr;
  const auto value = found->second.find(ToAsciiLower(Trim(key)));
  return value == found->second.end() ? nullptr : &value->second;
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
  const std::string* value = Find(section, key);
  return value ? *value : std::string(fallback);
}

int ProfileFile::ReadInt(std::string_view section, std::string_view key, int fallback) const {
  return IntOf(Find(section, key), fallback);
}

bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (!ValidSection(section) || !ValidKey(key) ||
      value.find_first_of(kLineBreaks) != std::string_view::npos) {
    return false;
  }
  std::optional<std::string> before = LoadBytes(file, true);
  if (!before) return false;
  std::vector<ProfileLine> lines = ParseLines(*before);
  std::string keyLine = ToGbk(key) + "=" + ToGbk(value);

  std::optional<SectionRange> range = FindSection(lines, section);
  if (!range) {
    if (!lines.empty()) {
      EndLine(lines.back());
      if (!Trim(lines.back().raw).empty()) lines.push_back(NewLine(""));
    }
    lines.push_back(NewLine("[" + ToGbk(section) + "]"));
    lines.push_back(NewLine(keyLine));
    return SaveLines(file, lines, *before);
  }
  size_t last = range->begin;
  for (size_t i = range->begin + 1; i < range->end; ++i) {
    if (IsKeyLine(lines[i], key)) {
      lines[i].raw = KeyPrefix(lines[i].raw) + ToGbk(value);
      return SaveLines(file, lines, *before);
    }
    if (lines[i].kind == LineKind::kKey) last = i;
  }
  EndLine(lines[last]);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last) + 1, NewLine(keyLine));
  return SaveLines(file, lines, *before);
}

std::vector<std::string> ProfileKeys(const std::string& file, std::string_view section) {
  std::vector<std::string> keys;
  std::optional<std::vector<ProfileLine>> lines = LoadLines(file, false);
  if (!lines) return keys;
  std::optional<SectionRange> range = FindSection(*lines, Trim(section));
  if (!range) return keys;
  for (size_t i = range->begin + 1; i < range->end; ++i) {
    if ((*lines)[i].kind == LineKind::kKey) AddOnce(keys, (*lines)[i].name);
  }
  return keys;
}

bool ReplaceFileBytes(const std::string& file, std::string_view bytes) {
  return ReplaceFile(file, bytes);
}

}  // namespace kxw
