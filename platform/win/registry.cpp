/*
 * Keeps a registry-like store of keys and values in one text file in the .reg format. Every read
 * loads and parses the whole file under a shared lock; every change reads, parses, edits and
 * rewrites it under an exclusive lock on a separate ".lock" file beside it. Keys sit in a map
 * ordered by hive and case-folded path, so lookups ignore case while names keep the spelling they
 * were first written with. A rewrite goes to a temporary file renamed over the store, so a reader
 * finds the old file or the new one whole.
 */
#include "platform/win/registry.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <utility>

#include "common/ascii_case.h"

namespace win {
namespace {

// ---- Names ----------------------------------------------------------------------------

constexpr std::array<std::pair<Hive, std::string_view>, 3> kHiveNames = {{
    {Hive::LocalMachine, "HKEY_LOCAL_MACHINE"},
    {Hive::CurrentUser, "HKEY_CURRENT_USER"},
    {Hive::ClassesRoot, "HKEY_CLASSES_ROOT"},
}};

// An unknown hive gives an empty name.
std::string_view HiveName(Hive hive) {
  for (const auto& [h, name] : kHiveNames)
    if (h == hive) return name;
  return {};
}

// Encodes one code point as 1 to 4 bytes; U+00E9 gives 0xC3 (0xC0 | 0xE9 >> 6) and 0xA9 (0x80 |
// 0x29).
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one well-formed UTF-8 sequence at s[i]; gives its length (0 when malformed).
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(s[i]);
  // The lead byte sets the length; 0x7F >> len then keeps its payload bits, 5, 4 or 3 for lengths
  // 2, 3 and 4, and leads below 0xC2 give 0.
  std::size_t len = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  cp = lead & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (0xE0 0x80 0x80 decodes to 0, below the 0x800 that three bytes need),
  // values past U+10FFFF and UTF-16 surrogates.
  if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// The form in which names are compared: every letter in lower case, ASCII or not.
// Bytes that are not well-formed UTF-8 are compared as they are.
std::string Fold(std::string_view s) {
  // Made once; when the system has no C.UTF-8 locale it is null and every byte folds as ASCII.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    // ASCII bytes skip decoding; a malformed byte folds alone and the scan moves one byte on, so
    // the next byte gets its own try.
    const std::size_t len = static_cast<unsigned char>(s[i]) < 0x80 ? 0 : DecodeUtf8(s, i, cp);
    if (len == 0 || !utf8) {
      out += kxw::AsciiLower(s[i]);
      ++i;
      continue;
    }
    const wint_t lower = towlower_l(static_cast<wint_t>(cp), utf8);
    // A lowering result outside the code point range keeps the original code point.
    AppendUtf8(out, lower > 0 && lower <= 0x10FFFF ? static_cast<char32_t>(lower) : cp);
    i += len;
  }
  return out;
}

// A key path without leading or trailing "\"; nothing when it holds an empty name or a
// control character.
std::optional<std::string> CleanKeyPath(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  // After trimming, two separators in a row would enclose an empty name, so the path is refused.
  if (key.find("\\\\") != std::string_view::npos) return std::nullopt;
  for (char c : key)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  return std::string(key);
}

// ---- The store in memory --------------------------------------------------------------

struct Value {
  std::string name;  // as written; "" is the default value
  bool is_number = false;
  std::string text;
  std::uint32_t number = 0;
};

struct Key {
  std::string path;  // as written, without the hive; "" is the hive itself
  std::vector<Value> values;
};

using KeyId = std::pair<Hive, std::string>;  // the hive and the folded path

struct Store {
  // Ordered so that a key comes right before its subkeys.
  std::map<KeyId, Key> keys;

  // The path is folded before lookup, so "Software" and "SOFTWARE" find the same key.
  Key* Find(Hive hive, std::string_view path) {
    auto it = keys.find({hive, Fold(path)});
    return it == keys.end() ? nullptr : &it->second;
  }

  // The key and every missing parent; names already stored keep their spelling.
  Key& Ensure(Hive hive, const std::string& path) {
    // For "A\B\C" the loop adds "A", "A\B" and "A\B\C"; the last try_emplace then finds that key
    // and returns it. try_emplace never overwrites, so an existing key keeps its spelling, and an
    // empty path skips the loop and makes the hive's own key.
    std::size_t end = 0;
    while (end != std::string::npos && !path.empty()) {
      end = path.find('\\', end + 1);
      std::string prefix = path.substr(0, end);
      keys.try_emplace({hive, Fold(prefix)}, Key{prefix, {}});
    }
    return keys.try_emplace({hive, Fold(path)}, Key{path, {}}).first->second;
  }

  // Calls visit(iterator) for the key's subkeys and then the key itself; visit returns the
  // iterator to go on from.
  template <typename Visit>
  void ForSubtree(Hive hive, const std::string& path, Visit visit) {
    const std::string folded = Fold(path);
    // The bound "path\" keeps "Software" out of the subtree of "Soft"; an empty path bounds with
    // "", which every path starts with, so the whole hive, its own "" key included, is visited.
    const std::string below = folded.empty() ? "" : folded + "\\";
    // The visitor hands back the iterator to go on from (map::erase gives the next one), so keys
    // can be erased while walking.
    for (auto it = keys.lower_bound({hive, below});
         it != keys.end() && it->first.first == hive && it->first.second.starts_with(below);)
      it = visit(it);
    if (folded.empty()) return;  // the hive itself was visited with its keys
    if (auto it = keys.find({hive, folded}); it != keys.end()) visit(it);
  }
};

// Names compare folded, by a linear scan; the default value "" matches only "".
Value* FindValue(Key& key, std::string_view name) {
  const std::string folded = Fold(name);
  for (Value& v : key.values)
    if (Fold(v.name) == folded) return &v;
  return nullptr;
}

// ---- The file format ------------------------------------------------------------------
//
//   [HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32]
//   @="/path/lib.so"
//   "ThreadingModel"="Apartment"
//   "Count"=dword:00000001
//
// Quoted strings escape "\", '"', line feed and carriage return with a "\".

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

// Wraps in quotes with escapes, so a\b"c is written "a\\b\"c".
std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

// Reads a quoted string at line[pos] (which must be '"'); moves pos past it.
std::optional<std::string> Unquote(std::string_view line, std::size_t& pos) {
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = pos + 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      pos = i + 1;
      return out;
    }
    if (c == '\\') {
      if (++i == line.size()) break;
      c = line[i];
      out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<std::uint32_t> ParseDword(std::string_view hex) {
  // At most eight digits, so the value fits 32 bits; "0000001f" gives 31 and an empty digit string
  // is refused.
  if (hex.empty() || hex.size() > 8) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : hex) {
    const char l = kxw::AsciiLower(c);
    const int digit = c >= '0' && c <= '9' ? c - '0' : l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    n = n * 16 + static_cast<std::uint32_t>(digit);
  }
  return n;
}

std::optional<Value> ParseValueLine(std::string_view line) {
  Value value;
  std::size_t pos = 0;
  // Parse only passes non-empty, trimmed lines; "@" names the default value, whose name stays "".
  if (line[0] == '@') {
    pos = 1;
  } else {
    auto name = Unquote(line, pos);
    if (!name) return std::nullopt;
    value.name = std::move(*name);
  }
  std::string_view rest = TrimSpace(line.substr(pos));
  if (rest.empty() || rest[0] != '=') return std::nullopt;
  rest = TrimSpace(rest.substr(1));
  constexpr std::string_view kDword = "dword:";
  if (rest.substr(0, kDword.size()) == kDword) {
    auto n = ParseDword(rest.substr(kDword.size()));
    if (!n) return std::nullopt;
    value.is_number = true;
    value.number = *n;
    return value;
  }
  std::size_t at = 0;
  auto text = Unquote(rest, at);
  // Anything after the closing quote makes the line invalid.
  if (!text || at != rest.size()) return std::nullopt;
  value.text = std::move(*text);
  return value;
}

// Reads "[HIVE\path]"; nothing when the hive is unknown or the path is not a key path.
std::optional<std::pair<Hive, std::string>> ParseSectionLine(std::string_view line) {
  // The caller has checked the opening "["; "[HKCU\Software\Kxw]" gives the hive "HKCU" and the
  // path "\Software\Kxw", which CleanKeyPath trims to "Software\Kxw".
  if (line.size() < 2 || line.back() != ']') return std::nullopt;
  std::string_view inside = line.substr(1, line.size() - 2);
  const std::size_t slash = inside.find('\\');
  auto hive = ParseHive(inside.substr(0, slash));
  if (!hive) return std::nullopt;
  auto path = CleanKeyPath(slash == std::string_view::npos ? "" : inside.substr(slash));
  if (!path) return std::nullopt;
  return std::pair{*hive, std::move(*path)};
}

// Lines that do not parse, and values under a section that does not, are skipped.
Store Parse(std::string_view text) {
  Store store;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Key* current = nullptr;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // A last line without a line feed is still read.
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimSpace(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      auto section = ParseSectionLine(line);
      // A section that does not parse sets no current key, so its values are dropped instead of
      // landing in the previous key; a repeated section merges into the same key.
      current = section ? &store.Ensure(section->first, section->second) : nullptr;
      continue;
    }
    if (!current) continue;
    auto value = ParseValueLine(line);
    if (!value) continue;
    // A value given twice in one key keeps the later content in the first one's place.
    if (Value* old = FindValue(*current, value->name))
      *old = std::move(*value);
    else
      current->values.push_back(std::move(*value));
  }
  return store;
}

std::string Format(const Store& store) {
  std::string out(kHeader);
  out += "\n";
  // Every stored key gets its own section, parents that Ensure added included, even with no
  // values; the hive's own key is written as "[HIVE]".
  for (const auto& [id, key] : store.keys) {
    out += "\n[";
    out += HiveName(id.first);
    if (!key.path.empty()) out += "\\" + key.path;
    out += "]\n";
    for (const Value& v : key.values) {
      out += v.name.empty() ? "@" : Quote(v.name);
      if (v.is_number) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "=dword:";
        // Always eight lower-case hex digits, 31 as "0000001f", which ParseDword reads back.
        for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(v.number >> shift) & 0xF];
      } else {
        out += "=" + Quote(v.text);
      }
      out += "\n";
    }
  }
  return out;
}

// ---- The file on disk -----------------------------------------------------------------

class FileLock {
 public:
  // A blocking flock retried on EINTR; a failed open or any other error leaves held() false.
  FileLock(const std::string& path, int operation) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    while (flock(fd_, operation) != 0) {
      if (errno != EINTR) {
        close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Creates missing parents first by recursion, stopping at "/" or "."; an existing non-folder
// fails, and EEXIST is accepted when another process made the folder in between.
bool MakeFolders(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (errno != ENOENT) return false;
  if (folder != "/" && folder != "." && !MakeFolders(Folder(folder))) return false;
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The whole file; "" when it does not exist, nothing when it cannot be read.
std::optional<std::string> ReadWhole(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file reads as an empty store, so the first change creates it.
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return out;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 counts as failure, so the loop cannot spin without progress.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes a temporary file beside `path`, flushes it to disk and renames it over `path`.
bool ReplaceFile(const std::string& path, std::string_view bytes) {
  // The temporary file lies in the store's own folder, so the rename stays within one file system;
  // mkostemp replaces the X's in place.
  std::string temp = path + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
  // On any failure the temporary file is removed and the old store stays as it was.
  if (close(fd) != 0 || !written || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  // Syncing the folder makes the rename itself durable; its failure is ignored because the new
  // file is already in place.
  const int dir = open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

// Reads the store under a shared lock; an unreadable store reads as empty.
Store Load() {
  const std::string path = Registry::FilePath();
  struct stat st;
  // Load creates nothing, so reading before any write leaves no folder or lock file behind.
  if (stat(Folder(path).c_str(), &st) != 0) return {};  // no folder, no store
  FileLock lock(path + ".lock", LOCK_SH);
  auto text = ReadWhole(path);
  return text ? Parse(*text) : Store{};
}

// Changes the store under an exclusive lock. `change` returns whether it changed anything.
bool Modify(const std::function<bool(Store&)>& change) {
  const std::string path = Registry::FilePath();
  if (!MakeFolders(Folder(path))) return false;
  FileLock lock(path + ".lock", LOCK_EX);
  if (!lock.held()) return false;
  auto text = ReadWhole(path);
  if (!text) return false;  // never replace a store we could not read
  Store store = Parse(*text);
  // A change that alters nothing leaves the file untouched and still counts as success.
  if (!change(store)) return true;
  return ReplaceFile(path, Format(store));
}

// A bad key path fails before the file is touched; the key and its missing parents are made as
// needed.
bool WriteValue(Hive hive, std::string_view key, std::string_view name, Value value) {
  auto path = CleanKeyPath(key);
  if (!path) return false;
  value.name = std::string(name);
  return Modify([&](Store& store) {
    Key& k = store.Ensure(hive, *path);
    if (Value* old = FindValue(k, name)) {
      value.name = old->name;  // keep the name as first written
      *old = std::move(value);
    } else {
      k.values.push_back(std::move(value));
    }
    return true;
  });
}

const Value* ReadValue(Store& store, Hive hive, std::string_view key, std::string_view name) {
  auto path = CleanKeyPath(key);
  Key* k = path ? store.Find(hive, *path) : nullptr;
  return k ? FindValue(*k, name) : nullptr;
}

std::string HomeFolder() {
  // HOME comes first, then the password entry of the current user; empty when neither gives a
  // folder.
  if (const char* home = getenv("HOME"); home && *home) return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
    return found->pw_dir;
  return "";
}

}  // namespace

// Full names compare folded, so "hkey_current_user" matches; abbreviations such as "HKCU" fold to
// the lower-case forms listed here.
std::optional<Hive> ParseHive(std::string_view name) {
  static constexpr std::array<std::pair<Hive, std::string_view>, 3> kShort = {
      {{Hive::LocalMachine, "hklm"}, {Hive::CurrentUser, "hkcu"}, {Hive::ClassesRoot, "hkcr"}}};
  const std::string folded = Fold(name);
  for (const auto& [hive, full] : kHiveNames)
    if (folded == Fold(full)) return hive;
  for (const auto& [hive, abbreviation] : kShort)
    if (folded == abbreviation) return hive;
  return std::nullopt;
}

std::optional<std::string> Registry::ReadText(Hive hive, std::string_view key,
                                              std::string_view name) {
  Store store = Load();
  const Value* v = ReadValue(store, hive, key, name);
  // A number value read as text gives nothing.
  if (!v || v->is_number) return std::nullopt;
  return v->text;
}

bool Registry::WriteText(Hive hive, std::string_view key, std::string_view name,
                         std::string_view value) {
  return WriteValue(hive, key, name, Value{{}, false, std::string(value), 0});
}

bool Registry::WriteNumber(Hive hive, std::string_view key, std::string_view name,
                           std::uint32_t value) {
  return WriteValue(hive, key, name, Value{{}, true, {}, value});
}

bool Registry::KeyExists(Hive hive, std::string_view key) {
  auto path = CleanKeyPath(key);
  if (!path) return false;
  // An empty path is the hive itself, which exists even in an empty store.
  return path->empty() || Load().Find(hive, *path) != nullptr;
}

bool Registry::DeleteKey(Hive hive, std::string_view key) {
  auto path = CleanKeyPath(key);
  if (!path || path->empty()) return false;  // a hive itself cannot be deleted
  return Modify([&](Store& store) {
    bool removed = false;
    // The visitor erases each key under the path and then the key itself; when none exists,
    // removed stays false, the file is left as it is and Modify still returns true.
    store.ForSubtree(hive, *path, [&](auto it) {
      removed = true;
      return store.keys.erase(it);
    });
    return removed;
  });
}

bool Registry::DeleteValue(Hive hive, std::string_view key, std::string_view name) {
  auto path = CleanKeyPath(key);
  if (!path) return false;
  return Modify([&](Store& store) {
    Key* k = store.Find(hive, *path);
    Value* v = k ? FindValue(*k, name) : nullptr;
    if (!v) return false;
    // The value's index is its pointer's distance from the vector's start.
    k->values.erase(k->values.begin() + (v - k->values.data()));
    return true;
  });
}

std::string Registry::FilePath() {
  if (const char* file = getenv("KXW_REGISTRY_FILE"); file && *file) return file;
  const char* config = getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise the store lies under the
  // home folder's ".config".
  const std::string base = config && *config == '/' ? config : HomeFolder() + "/.config";
  return base + "/kxw/registry.reg";
}

}  // namespace win
