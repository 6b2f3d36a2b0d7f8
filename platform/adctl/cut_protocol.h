// The texts that the reader and the advertising control exchange about a clip: the point
// list the reader sends with CutInitSys, and the region the control gives back with OnCut.
// Both sides use these functions and constants, so that they always agree.
//
// Point list (view coordinates):
//   "W;VW;H;VH;K;" - the maximum-zoom image's width, the view's width, the maximum-zoom
//   image's height, the view's height, and K = the random offset's key (KeyOfOffset);
//   when the outline has fewer than kDecoyThreshold points: kDecoyMarker and kDecoyCount
//   decoy pairs; then every outline point as "x + offset;y + offset;".
// Region (maximum-zoom image coordinates):
//   "left + kRegionOffset;top + kRegionOffset;right;bottom;S;" with S = right + 1 when the
//   caption lines are to be drawn (else right), then every point as
//   "x + kRegionOffset;y + kRegionOffset;".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace adctl::cut {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// The random offset added to every point sent: kOffsetBase <= offset < kOffsetBase + kOffsetSpan.
inline constexpr int kOffsetBase = 100;
inline constexpr int kOffsetSpan = 900;
// Outlines with fewer points than this are padded with decoys behind the marker.
inline constexpr int kDecoyThreshold = 16;
inline constexpr int kDecoyMarker = 987654;
inline constexpr int kDecoyCount = 8;
// Added to the region's left, top and to every returned point coordinate.
inline constexpr int kRegionOffset = 1000;

// The fifth number of the point list for an offset, and back (none for a bad key).
int KeyOfOffset(int offset);
std::optional<int> OffsetOfKey(int key);

struct PointList {
  int maxWidth = 0;
  int viewWidth = 0;
  int maxHeight = 0;
  int viewHeight = 0;
  int offset = kOffsetBase;
  std::vector<Point> points;  // view coordinates, without the offset
};

std::string EncodePointList(const PointList& list);
// None when the text is not a point list (too few numbers, a bad key, an odd coordinate).
std::optional<PointList> DecodePointList(std::string_view text);

struct Region {
  Point topLeft;
  Point bottomRight;
  bool caption = false;
  std::vector<Point> points;  // maximum-zoom image coordinates
};

std::string EncodeRegion(const Region& region);

// What the control does with a point list: the points mapped from the view onto the
// maximum-zoom image (x * W / VW, y * H / VH), with their bounding box. Empty for a text
// that is not a point list or has a zero view size.
std::string RegionFromPointList(std::string_view pointList, bool caption);

}  // namespace adctl::cut
