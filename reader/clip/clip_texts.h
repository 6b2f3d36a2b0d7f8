// The texts of a clip: the point list and the description that go to the clipping panel,
// the splitter of the region that comes back, and the region read from it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "reader/clip/clip_outline.h"

namespace pagrin {

// Splits at every occurrence of the separator, from left to right; the part after the
// last separator (possibly empty) is the last part, and a text without separator is one
// part. At most `maxParts` parts are kept; the rest of the text is dropped.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator,
                                   std::size_t maxParts);

// The parts the clip splits a region into: a rectangle's and an outline's.
inline constexpr std::size_t kRectangleRegionParts = 10000;
inline constexpr std::size_t kOutlineRegionParts = 30000;

// The point list: the sizes of the maximum-zoom image and the view, the outline's offset,
// decoys for a short outline, and the outline's points.
std::string BuildPointList(const ClipOutline& outline, QSize maxZoomSize, QSize viewSize);

// "BN##BD##BD##n##zoom##BDBN第n版##" with n = spreadIndex + 1 and zoom the maximum zoom
// factor in percent (truncated).
std::string BuildDescription(const std::string& bn, const std::string& bd, int spreadIndex,
                             float maxZoomFactor);

// A region the clipping panel gave back, in maximum-zoom image coordinates.
struct ClipRegion {
  bool captionLines = false;  // draw the service's two caption lines over the picture
  QRect box;                  // an outline's bounding box (left, top, right, bottom exclusive)
  std::vector<QPoint> points;
};

enum class RegionStatus { kRead, kTooFewFields, kTooFewPoints };

struct RegionReading {
  RegionStatus status = RegionStatus::kTooFewFields;
  ClipRegion region;
};

// Reads a region: fewer than 8 fields, or (for a rectangle) fewer than 2 points, is an
// error. A number that is not one reads as 0.
RegionReading ReadClipRegion(std::string_view text, ClipShape shape);

}  // namespace pagrin
