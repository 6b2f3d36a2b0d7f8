// Small helpers for tests: private temporary folders and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kxw::test {

// A new, empty folder under the system's temporary folder; the name starts with `prefix`.
std::filesystem::path MakeTempFolder(std::string_view prefix);

// A temporary folder that is removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The lines of a text, each without its "\n"; a last line without one is dropped.
std::vector<std::string> Lines(const std::string& text);

// The folder where the build lays out the install tree's programs and libraries.
std::filesystem::path StageDir();

}  // namespace kxw::test
