#include "client/portal/channel_strip.h"

#include <gtest/gtest.h>

namespace harrowen {
namespace {

TEST(ChannelStrip, ChannelAtPoint) {
  struct Case {
    int current, x, y, channels, expected;
  };
  const Case cases[] = {
      {0, 1, 50, 3, -100},   // left of the cells
      {0, 32, 50, 3, -100},  // right of the cells
      {0, 20, 50, 3, 1},
      {0, 20, 43, 3, 0},     // upper slanted part of row 1
      {1, 20, 43, 3, 1},     // ... unless channel 1 is current
      {0, 5, 10, 3, 0},
      {0, 5, 32, 3, -100},   // the gap between two cells, left of the slant
      {0, 20, 36, 3, 0},     // the gap, right of the slant
      {0, 20, 100, 3, 2},    // the last cell's lower part
      {0, 20, 124, 3, 2},    // below the last row: still the last channel
      {0, 20, 200, 3, -100},
      {0, 20, 10, 0, -100},
      {0, 5, 20, 0, 0},      // no channels: the first cell's lower part only
  };
  for (const Case& c : cases)
    EXPECT_EQ(StripChannelAt(c.current, c.x, c.y, c.channels), c.expected)
        << c.current << " " << c.x << "," << c.y << " of " << c.channels;
}

TEST(ChannelStrip, HitTestMatchesChannelAt) {
  for (int y = -5; y < 200; ++y)
    for (int x = -2; x < 40; ++x)
      EXPECT_EQ(StripHitTest(x, y, 4), StripChannelAt(0, x, y, 4) != -100) << x << "," << y;
}

}  // namespace
}  // namespace harrowen
