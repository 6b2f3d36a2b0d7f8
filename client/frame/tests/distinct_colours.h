// Screenshot checks of the client's windows: a window that drew nothing shows one colour.
#pragma once

#include <QImage>

#include <cstddef>
#include <set>

namespace harrowen::test {

// Distinct colours of an image (every second pixel each way), up to `limit`.
inline int DistinctColours(const QImage& image, int limit) {
  std::set<QRgb> seen;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (seen.insert(image.pixel(x, y)); seen.size() >= static_cast<std::size_t>(limit))
        return limit;
  return static_cast<int>(seen.size());
}

}  // namespace harrowen::test
