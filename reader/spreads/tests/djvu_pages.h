// Real DjVu pages for the spread and reading-view tests and the benchmark: numbered pages
// encoded by DjVuLibre's c44.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <filesystem>
#include <string>
#include <vector>

namespace pagrin::test {

// The colour of page i's band: each page of a spread has its own.
QColor PageColour(int pageIndex);

// A page of `size`: white with text-like strokes and a broad band of PageColour across the
// middle third.
QImage NumberedPage(int pageIndex, QSize size);

// `count` such pages encoded as colour DjVu pages (in the folder); their bytes in order.
// Throws when the encoder fails.
std::vector<std::string> MakeDjVuPages(int count, QSize size, const std::filesystem::path& folder);

}  // namespace pagrin::test
