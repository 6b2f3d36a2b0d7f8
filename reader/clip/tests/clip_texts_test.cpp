/*
 * Checks the text exchange between the reader and the control. SplitText splits the control's
 * texts, and BuildDescription writes the "##"-separated clip description. BuildPointList turns a
 * ClipOutline into the point list sent to the control. In the other direction, the cut protocol
 * maps that list to a region text, and ReadClipRegion reads it back in maximum-zoom coordinates
 * with a status. The tests send outlines both ways and feed in malformed texts.
 */
#include "reader/clip/clip_texts.h"

#include <gtest/gtest.h>

#include "platform/adctl/cut_protocol.h"

namespace pagrin {
namespace {

namespace cut = adctl::cut;

// An empty text or a trailing separator yields an empty last part. Parts beyond maxParts are
// dropped, and maxParts 0 gives no parts at all.
TEST(SplitText, SplitsAtEverySeparatorAndKeepsTheLastPart) {
  struct Case {
    const char* text;
    const char* separator;
    std::size_t maxParts;
    std::vector<std::string> parts;
  } cases[] = {
      {"a;b;", ";", 10, {"a", "b", ""}},
      {"abc", ";", 10, {"abc"}},
      {"", ";", 10, {""}},
      {";;", ";", 10, {"", "", ""}},
      {"a##b##c", "##", 10, {"a", "b", "c"}},
      {"1;2;3;4;5", ";", 3, {"1", "2", "3"}},  // the rest is dropped
      {"a;b", ";", 0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitText(c.text, c.separator, c.maxParts), c.parts) << c.text;
}

TEST(ClipDescription, NamesTheIssueTheSpreadAndTheZoom) {
  // The spread index 3 is written one-based as 4 and the zoom 2.5 as 250. The date appears twice,
  // and the last field also ends with "##".
  EXPECT_EQ(BuildDescription("晨报", "2011-02-13", 3, 2.5f),
            "晨报##2011-02-13##2011-02-13##4##250##2011-02-13晨报第4版##");
}

ClipOutline Rectangle(QPoint a, QPoint b, int offset) {
  ClipOutline outline;
  outline.Start(ClipShape::kRectangle);
  outline.Begin(a, offset);
  // MoveTo sets the second corner. End is given the same point, because a rectangle keeps the last
  // move.
  outline.MoveTo(b, {1000, 700});
  outline.End(b, {1000, 700});
  return outline;
}

// The control's side of the exchange maps the outline onto the maximum-zoom image; the
// reader reads the region back in that image's coordinates.
TEST(ClipExchange, ARectangleComesBackOnTheMaximumZoomImage) {
  const ClipOutline outline = Rectangle({100, 50}, {300, 250}, 457);
  const std::string points = BuildPointList(outline, {3000, 2100}, {1000, 700});
  // The list starts with the maximum-zoom width, the view width, the maximum-zoom height, the view
  // height and the key for the offset, in that order.
  EXPECT_EQ(points.rfind("3000;1000;2100;700;" + std::to_string(cut::KeyOfOffset(457)) + ";", 0),
            0u)
      << points;
  // This short outline carries kDecoyMarker, and the long outline in the next test does not.
  EXPECT_NE(points.find(std::to_string(cut::kDecoyMarker)), std::string::npos);  // a short outline

  const RegionReading reading =
      ReadClipRegion(cut::RegionFromPointList(points, false), ClipShape::kRectangle);
  ASSERT_EQ(reading.status, RegionStatus::kRead);
  // The maximum-zoom image is three times the view, so (100, 50) and (300, 250) come back as (300,
  // 150) and (900, 750).
  EXPECT_EQ(reading.region.points, (std::vector<QPoint>{{300, 150}, {900, 750}}));
  EXPECT_FALSE(reading.region.captionLines);
  EXPECT_TRUE(ReadClipRegion(cut::RegionFromPointList(points, true), ClipShape::kRectangle)
                  .region.captionLines);
}

// The outline is the start, 20 moves and End, plus the closing point, at twice the view size. The
// largest x is 210, from the last move, and the largest y is 200, from End. They double to 420 and
// 400, and the box's inclusive corner is one less: (419, 399).
TEST(ClipExchange, AnOutlineComesBackWithItsBoundingBox) {
  ClipOutline outline;
  outline.Start(ClipShape::kOutline);
  outline.Begin({10, 10}, 100);
  for (int i = 1; i <= 20; ++i) outline.MoveTo({10 + 10 * i, 10 + 5 * i}, {1000, 700});
  outline.End({40, 200}, {1000, 700});
  const std::string points = BuildPointList(outline, {2000, 1400}, {1000, 700});
  EXPECT_EQ(points.find(std::to_string(cut::kDecoyMarker)), std::string::npos);  // long enough

  const RegionReading reading =
      ReadClipRegion(cut::RegionFromPointList(points, false), ClipShape::kOutline);
  ASSERT_EQ(reading.status, RegionStatus::kRead);
  EXPECT_EQ(reading.region.box, QRect(QPoint(20, 20), QPoint(419, 399)));
  ASSERT_EQ(reading.region.points.size(), outline.points().size());
  EXPECT_EQ(reading.region.points.front(), QPoint(20, 20));
  EXPECT_EQ(reading.region.points.back(), QPoint(20, 20));  // closed
}

TEST(ClipRegion, TooFewFieldsOrPointsAreErrors) {
  struct Case {
    const char* text;
    ClipShape shape;
    RegionStatus status;
  } cases[] = {
      {"", ClipShape::kRectangle, RegionStatus::kTooFewFields},
      {"1;2;3;4;5;6;", ClipShape::kRectangle, RegionStatus::kTooFewFields},
      {"1;2;3;4;5;6;7;", ClipShape::kRectangle, RegionStatus::kTooFewPoints},  // one point
      {"1;2;3;4;5;1006;1007;", ClipShape::kOutline, RegionStatus::kRead},
      {"1;2;3;4;5;1010;1010;1020;1030;", ClipShape::kRectangle, RegionStatus::kRead},
      {"x;y;z;w;v;abc;1;2;3;", ClipShape::kRectangle, RegionStatus::kRead},  // non-numbers read 0
  };
  for (const Case& c : cases) EXPECT_EQ(ReadClipRegion(c.text, c.shape).status, c.status) << c.text;
}

// Left 1010 and top 1020 lose 1000, but right 300 and bottom 400 only drop by one to the inclusive
// corner. In this text the fifth field, 301, sets the caption lines.
TEST(ClipRegion, OnlyTheBoxesLeftAndTopCarryTheOffset) {
  const RegionReading reading =
      ReadClipRegion("1010;1020;300;400;301;1010;1020;", ClipShape::kOutline);
  EXPECT_EQ(reading.region.box, QRect(QPoint(10, 20), QPoint(299, 399)));
  EXPECT_TRUE(reading.region.captionLines);
}

TEST(CutProtocol, RefusesTextsThatAreNoPointList) {
  // DecodePointList refuses each of these texts. The last, with a huge first field, is refused
  // too.
  for (const char* text : {"", "1;2;3;4;", "2000;1000;1400;700;308;", "2000;1000;1400;700;307;1;",
                           "2000;1000;1400;700;307;a;b;", "99999999999;1;1;1;307;"})
    EXPECT_FALSE(cut::DecodePointList(text)) << text;
  // A zero view width gives an empty region text rather than a region.
  EXPECT_EQ(cut::RegionFromPointList("2000;0;1400;700;307;110;120;", false), "");
  ASSERT_TRUE(cut::DecodePointList("2000;1000;1400;700;307;"));
}

}  // namespace
}  // namespace pagrin
