/*
 * Makes private temporary folders with mkdtemp and removes them recursively when their owner goes;
 * whole files are read and written in binary mode, and Lines splits text on "\n".
 */
#include "tests/support/test_folder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kxw::test {

std::filesystem::path MakeTempFolder(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so pattern then holds the new folder's name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

TempFolder::TempFolder() : path_(MakeTempFolder("kxw-")) {}

TempFolder::~TempFolder() {
  // With an error code the removal never throws from the destructor; failures are dropped.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // For "a\nb\n" this gives "a" and "b"; for "a\nb" only "a", since no "\n" follows "b".
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path StageDir() {
  // Without the variable the path is empty.
  const char* stage = getenv("KXW_STAGE_DIR");
  return stage ? stage : "";
}

}  // namespace kxw::test
