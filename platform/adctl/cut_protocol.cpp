/*
 * Encodes and decodes the semicolon-ended number lists of a clip, and maps a decoded point list
 * onto a region text. Encoding writes the header, the offset's key, any decoys and the offset
 * points. Decoding parses every number, checks the range and the key, skips the decoys behind the
 * marker and subtracts the offset again. RegionFromPointList chains DecodePointList, scaling and
 * EncodeRegion.
 */
#include "platform/adctl/cut_protocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <random>

namespace adctl::cut {
namespace {

// A key is offset * 3 + 7: offset 100 gives 307, and offset 999 gives 3004.
constexpr int kKeyFactor = 3;
constexpr int kKeyShift = 7;
// Decoys: a generator restarted with each seed in turn, values reduced and moved.
constexpr std::array<unsigned, kDecoyCount> kDecoySeeds = {11, 23, 37, 41, 59, 67, 73, 89};
// Each decoy value is a generator value mod 640, plus 40, plus the first point's x (for x) or the
// last point's y (for y), so it lies 40 to 679 beyond that coordinate.
constexpr unsigned kDecoyModulus = 640;
constexpr int kDecoyShift = 40;
constexpr int kHeaderNumbers = 5;

void AppendNumber(std::string& text, long long value) {
  text += std::to_string(value);
  text += ';';
}

// The numbers of a ";"-ended list; none when a field is not a whole number.
std::optional<std::vector<long long>> Numbers(std::string_view text) {
  std::vector<long long> numbers;
  // Empty text gives no numbers. A trailing ';' ends the loop with nothing left, while an empty
  // field as in "1;;2", or a leading '+', fails from_chars and refuses the whole text.
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view field = text.substr(0, end);
    long long value = 0;
    const auto [rest, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // A field with trailing characters, such as "12a", is refused too.
    if (error != std::errc() || rest != field.data() + field.size()) return std::nullopt;
    numbers.push_back(value);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return numbers;
}

// Numbers far from any image size are refused, so that no sum below overflows.
constexpr long long kLargestNumber = 1'000'000'000;
// The limit also fits an int, so the casts in DecodePointList keep the values exactly.
bool Plausible(long long value) { return value >= -kLargestNumber && value <= kLargestNumber; }

int Scale(int value, int to, int from) {
  // The product is formed in long long: 150 * 3000 / 1000 gives 450, and the division truncates
  // toward zero.
  return static_cast<int>(static_cast<long long>(value) * to / from);
}

}  // namespace

int KeyOfOffset(int offset) { return offset * kKeyFactor + kKeyShift; }

std::optional<int> OffsetOfKey(int key) {
  const long long shifted = static_cast<long long>(key) - kKeyShift;
  // Keys not of the form 3k + 7 are refused: key 308 leaves 301, which is not divisible by 3.
  if (shifted % kKeyFactor != 0) return std::nullopt;
  const long long offset = shifted / kKeyFactor;
  // A key that decodes outside 100..999 is refused: 3007 gives 1000.
  if (offset < kOffsetBase || offset >= kOffsetBase + kOffsetSpan) return std::nullopt;
  return static_cast<int>(offset);
}

std::string EncodePointList(const PointList& list) {
  std::string text;
  for (int value :
       {list.maxWidth, list.viewWidth, list.maxHeight, list.viewHeight, KeyOfOffset(list.offset)})
    AppendNumber(text, value);
  // With fewer than 16 points, the marker and eight pairs (17 numbers) come before the real
  // points; 16 or more points get no decoys.
  if (static_cast<int>(list.points.size()) < kDecoyThreshold) {
    AppendNumber(text, kDecoyMarker);
    // An empty outline still gets decoys, built on the point (0, 0).
    const Point first = list.points.empty() ? Point{} : list.points.front();
    const Point last = list.points.empty() ? Point{} : list.points.back();
    for (unsigned seed : kDecoySeeds) {
      std::minstd_rand generator(seed);
      const int x = static_cast<int>(generator() % kDecoyModulus) + kDecoyShift + first.x;
      const int y = static_cast<int>(generator() % kDecoyModulus) + kDecoyShift + last.y;
      AppendNumber(text, x);
      AppendNumber(text, y);
    }
  }
  for (const Point& point : list.points) {
    // The sums are formed in long long, so a large coordinate plus the offset does not overflow
    // int.
    AppendNumber(text, static_cast<long long>(point.x) + list.offset);
    AppendNumber(text, static_cast<long long>(point.y) + list.offset);
  }
  return text;
}

std::optional<PointList> DecodePointList(std::string_view text) {
  const auto numbers = Numbers(text);
  if (!numbers || numbers->size() < kHeaderNumbers) return std::nullopt;
  if (!std::all_of(numbers->begin(), numbers->end(), Plausible)) return std::nullopt;
  const std::vector<long long>& n = *numbers;
  PointList list;
  list.maxWidth = static_cast<int>(n[0]);
  list.viewWidth = static_cast<int>(n[1]);
  list.maxHeight = static_cast<int>(n[2]);
  list.viewHeight = static_cast<int>(n[3]);
  const auto offset = OffsetOfKey(static_cast<int>(n[4]));
  if (!offset) return std::nullopt;
  list.offset = *offset;
  std::size_t next = kHeaderNumbers;
  // The marker is recognised only as the sixth number, and the 17 numbers it starts are skipped
  // unread.
  if (next < n.size() && n[next] == kDecoyMarker) next += 1 + 2 * kDecoyCount;
  // Too few numbers after the marker, or an odd count of coordinates, refuses the list.
  if (next > n.size() || (n.size() - next) % 2 != 0) return std::nullopt;
  for (; next < n.size(); next += 2)
    list.points.push_back(
        {static_cast<int>(n[next]) - list.offset, static_cast<int>(n[next + 1]) - list.offset});
  return list;
}

std::string EncodeRegion(const Region& region) {
  std::string text;
  AppendNumber(text, static_cast<long long>(region.topLeft.x) + kRegionOffset);
  AppendNumber(text, static_cast<long long>(region.topLeft.y) + kRegionOffset);
  AppendNumber(text, region.bottomRight.x);
  AppendNumber(text, region.bottomRight.y);
  // The caption shows in S being right + 1: a right edge of 450 gives 451 with a caption and 450
  // without.
  AppendNumber(text, static_cast<long long>(region.bottomRight.x) + (region.caption ? 1 : 0));
  for (const Point& point : region.points) {
    AppendNumber(text, static_cast<long long>(point.x) + kRegionOffset);
    AppendNumber(text, static_cast<long long>(point.y) + kRegionOffset);
  }
  return text;
}

std::string RegionFromPointList(std::string_view pointList, bool caption) {
  const auto list = DecodePointList(pointList);
  // A zero or negative view size would divide by zero in Scale, so such lists give an empty text.
  if (!list || list->viewWidth <= 0 || list->viewHeight <= 0) return {};
  Region region;
  region.caption = caption;
  for (const Point& point : list->points)
    region.points.push_back({Scale(point.x, list->maxWidth, list->viewWidth),
                             Scale(point.y, list->maxHeight, list->viewHeight)});
  // With no points, the box stays at (0, 0); without a caption that encodes as "1000;1000;0;0;0;".
  if (!region.points.empty()) {
    region.topLeft = region.bottomRight = region.points.front();
    for (const Point& point : region.points) {
      region.topLeft = {std::min(region.topLeft.x, point.x), std::min(region.topLeft.y, point.y)};
      region.bottomRight = {std::max(region.bottomRight.x, point.x),
                            std::max(region.bottomRight.y, point.y)};
    }
  }
  return EncodeRegion(region);
}

}  // namespace adctl::cut
