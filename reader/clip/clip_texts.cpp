/*
 * Builds the texts sent to the clipping panel and reads the region it sends back. BuildPointList
 * and BuildDescription format the outline and the spread for the panel. ReadClipRegion splits the
 * returned region with SplitText, reads each field with Number and turns the panel's coordinates
 * back into image coordinates.
 */
#include "reader/clip/clip_texts.h"

#include <algorithm>
#include <cstdlib>

#include "platform/adctl/cut_protocol.h"

namespace pagrin {
namespace {

constexpr std::size_t kLeastRegionFields = 8;
constexpr std::size_t kFirstPointField = 5;

// atoi of a field, kept within the range of int.
int Number(const std::string& field) {
  const long long value = std::strtoll(field.c_str(), nullptr, 10);
  constexpr long long kLimit = 1'000'000'000;
  // strtoll reads a non-number as 0, and the clamp keeps the cast to int and the later subtraction
  // of the region offset from overflowing.
  return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

}  // namespace

std::vector<std::string> SplitText(std::string_view text, std::string_view separator,
                                   std::size_t maxParts) {
  std::vector<std::string> parts;
  if (maxParts == 0) return parts;
  for (;;) {
    // An empty separator is never searched for, so the whole text becomes one part.
    const std::size_t found = separator.empty() ? std::string_view::npos : text.find(separator);
    // At the last allowed part the text stops at the next separator: SplitText("a;b;c", ";", 2)
    // gives "a" and "b" and drops "c".
    if (found == std::string_view::npos || parts.size() + 1 == maxParts) {
      parts.emplace_back(found == std::string_view::npos ? text : text.substr(0, found));
      return parts;
    }
    parts.emplace_back(text.substr(0, found));
    text.remove_prefix(found + separator.size());
  }
}

std::string BuildPointList(const ClipOutline& outline, QSize maxZoomSize, QSize viewSize) {
  adctl::cut::PointList list;
  list.maxWidth = maxZoomSize.width();
  list.viewWidth = viewSize.width();
  list.maxHeight = maxZoomSize.height();
  list.viewHeight = viewSize.height();
  list.offset = outline.randomOffset();
  list.points.reserve(outline.points().size());
  for (const QPoint& point : outline.points()) list.points.push_back({point.x(), point.y()});
  return adctl::cut::EncodePointList(list);
}

std::string BuildDescription(const std::string& bn, const std::string& bd, int spreadIndex,
                             float maxZoomFactor) {
  const std::string number = std::to_string(spreadIndex + 1);
  // The factor is truncated to whole percent: 2.5 gives 250, and with bn "X", bd "D" and index 0
  // the text is "X##D##D##1##250##DX第1版##".
  const std::string zoom = std::to_string(static_cast<int>(maxZoomFactor * 100));
  return bn + "##" + bd + "##" + bd + "##" + number + "##" + zoom + "##" + bd + bn + "第" + number +
         "版##";
}

RegionReading ReadClipRegion(std::string_view text, ClipShape shape) {
  const std::vector<std::string> fields = SplitText(
      text, ";", shape == ClipShape::kRectangle ? kRectangleRegionParts : kOutlineRegionParts);
  RegionReading reading;
  if (fields.size() < kLeastRegionFields) return reading;
  const int offset = adctl::cut::kRegionOffset;
  ClipRegion& region = reading.region;
  // Caption lines are wanted when the fifth field is exactly one more than the third.
  region.captionLines = Number(fields[4]) - Number(fields[2]) == 1;
  region.box = QRect(QPoint(Number(fields[0]) - offset, Number(fields[1]) - offset),
                     QPoint(Number(fields[2]) - 1, Number(fields[3]) - 1));
  // Points are read in pairs from the sixth field on, and an unpaired last field is ignored, so 8
  // fields give one point and a rectangle needs at least 9.
  for (std::size_t i = kFirstPointField; i + 1 < fields.size(); i += 2)
    region.points.emplace_back(Number(fields[i]) - offset, Number(fields[i + 1]) - offset);
  reading.status = shape == ClipShape::kRectangle && region.points.size() < 2
                       ? RegionStatus::kTooFewPoints
                       : RegionStatus::kRead;
  return reading;
}

}  // namespace pagrin
