// Sectioned ini ("profile") files as the system has always kept them: GBK on disk, read and
// written one value at a time. Every text given to or returned by these calls is UTF-8.
//
// A file is lines of "[section]" and "key=value". Section names and keys match without regard
// to letter case (ASCII letters) and without their surrounding blanks; a value loses its
// surrounding blanks and then one pair of matching double or single quotes around it. Only the
// first section of a name counts, and in it the first line of a key. Lines starting with ";",
// lines without "=" and lines before the first section are kept as they are but hold no keys.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kxw {

// The value of `key` in `section`, or `fallback` when the file, the section or the key is missing.
std::string ReadProfileString(const std::string& file, std::string_view section,
                              std::string_view key, std::string_view fallback);

// The value read as a decimal integer: leading blanks, an optional sign, then digits up to the
// first non-digit (clamped to the range of int). A value without digits gives 0; a missing or
// empty value gives `fallback`.
int ReadProfileInt(const std::string& file, std::string_view section, std::string_view key,
                   int fallback);

// Sets `key` in `section` to `value`. An existing line is changed in place; a new key goes after
// the section's last key, a new section at the end of the file, and a missing file is created.
// Every other byte of the file stays as it was; new lines end in "\r\n". The file is replaced
// atomically. False when it cannot be written, or when the text would change the file's
// structure: an empty name, a line break or zero byte anywhere, "=" in the key or a key starting
// with "[" or ";", "]" in the section name.
[[nodiscard]] bool WriteProfileString(const std::string& file, std::string_view section,
                                      std::string_view key, std::string_view value);

// The keys of `section` in file order, each once, as first written.
std::vector<std::string> ProfileKeys(const std::string& file, std::string_view section);

// A profile file read and parsed once, for a reader of many of its values (a file of thousands
// of sections): the same answers as the calls above, without reading the file again. A file
// that is missing or cannot be read reads as empty.
class ProfileFile {
 public:
  explicit ProfileFile(const std::string& file);

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  int ReadInt(std::string_view section, std::string_view key, int fallback) const;
  // The number of sections of distinct names.
  std::size_t SectionCount() const { return sections_.size(); }

 private:
  const std::string* Find(std::string_view section, std::string_view key) const;

  // Lower-cased section name -> lower-cased key -> the value of its first line.
  std::map<std::string, std::map<std::string, std::string>> sections_;
};

// Replaces the file's contents by `bytes` through a temporary file in the same folder, so that
// readers see the old or the new file whole (the writes above use it). A symbolic link is kept
// and its target replaced; an existing file keeps its permissions. False when not written.
[[nodiscard]] bool ReplaceFileBytes(const std::string& file, std::string_view bytes);

}  // namespace kxw
