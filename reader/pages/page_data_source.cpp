/*
 * Reads the file path carried in page data and checks that a regular file is there.
 */
#include "reader/pages/page_data_source.h"

#include <filesystem>
#include <system_error>

namespace pagrin {

std::string PagePathOf(const PageSourceData& data) {
  std::string path(data.bytes.begin(), data.bytes.end());
  // Bytes from the first zero on are dropped, so trailing zero padding never reaches the path.
  const std::size_t end = path.find('\0');
  if (end != std::string::npos) path.resize(end);
  return path;
}

bool PageFileExists(const std::string& path) {
  std::error_code error;
  // The error_code overload reports a filesystem error as no file instead of throwing.
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

}  // namespace pagrin
