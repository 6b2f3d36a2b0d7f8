/*
 * Checks the page-turn wipe and the zoom animation against fixed numbers. The tests cover the two
 * copies of each wipe frame, the frame lists for zooming in and out, and the part of the view that
 * a zoom frame shows.
 */
#include "reader/spreads/page_animations.h"

#include <gtest/gtest.h>

namespace pagrin {
namespace {

// Field-wise equality, so that each table row's expected copies can be compared whole.
bool operator==(const WipeCopy& a, const WipeCopy& b) {
  return a.targetX == b.targetX && a.width == b.width && a.sourceX == b.sourceX;
}

TEST(PageAnimationsTest, TheWipeOpensFromItsSideAndEndsWithTheWholeSpread) {
  struct Case {
    int width;
    int frame;
    bool forward;
    WipeCopy first, second;
  };
  // For width 1000, frame 4 forward, each copy is 200 wide. The first is taken from x 0 and placed
  // at 600, the second taken from 800 and placed at 800.
  const Case cases[] = {
      {1000, 1, true, {900, 50, 0}, {950, 50, 950}},
      {1000, 4, true, {600, 200, 0}, {800, 200, 800}},
      {1000, 1, false, {0, 50, 0}, {50, 50, 950}},
      {1000, 11, true, {0, 500, 0}, {500, 500, 500}},
      {1000, 11, false, {0, 500, 0}, {500, 500, 500}},
      // A narrow view: the last frame still covers it (c = W).
      {99, 11, true, {0, 49, 0}, {49, 49, 49}},
      // Under ten pixels there is no step at all.
      {9, 11, true, {9, 0, 0}, {9, 0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " frame " + std::to_string(c.frame));
    const auto copies = WipeFrame(c.width, c.frame, c.forward);
    EXPECT_TRUE(copies[0] == c.first);
    EXPECT_TRUE(copies[1] == c.second);
  }
}

TEST(PageAnimationsTest, HigherZoomsAnimateWithFewerFrames) {
  EXPECT_EQ(ZoomAnimationFrames(1.0f, true), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ZoomAnimationFrames(3.0f, true), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Zooming out at factor 3 lists frames 8 down to 0, one frame more than zooming in.
  EXPECT_EQ(ZoomAnimationFrames(3.0f, false), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(ZoomAnimationFrames(8.0f, true).size(), 13u);
}

TEST(PageAnimationsTest, AZoomFrameShowsAShrinkingPartAroundThePoint) {
  const QSize view(1000, 700);
  // At frame 7 the source is the view scaled by 0.5, with its corner at (150, 100). The point
  // (300, 200) keeps its relative place: 150 of 500 wide, as 300 of 1000.
  EXPECT_EQ(ZoomAnimationSource(0, 2.0f, QPoint(300, 200), view), QRect(0, 0, 1000, 700));
  // Frame 7 at zoom 2: d = 2, e = 0.5.
  EXPECT_EQ(ZoomAnimationSource(7, 2.0f, QPoint(300, 200), view), QRect(150, 100, 500, 350));
}

}  // namespace
}  // namespace pagrin
