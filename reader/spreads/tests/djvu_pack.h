// A pack of real DjVu pages (type 121) written by Listrel's writer, for the reading-view
// tests and the benchmark.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "reader/spreads/tests/djvu_pages.h"

namespace pagrin::test {

// A pack of type 121 holding the pages, written by Listrel's writer, with the zoom percent.
// Answers its path.
std::string WriteDjVuPack(const std::filesystem::path& pack, const std::vector<std::string>& pages,
                          int zoom);

}  // namespace pagrin::test
