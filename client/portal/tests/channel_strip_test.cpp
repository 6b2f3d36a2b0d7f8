#include "client/portal/channel_strip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "tests/support/qt_application.h"

namespace harrowen {
namespace {

TEST(ChannelStrip, ChannelAtPoint) {
  struct Case {
    int current, x, y, channels, expected;
  };
  const Case cases[] = {
      {0, 1, 50, 3, -100},                         // left of the cells
      {0, 32, 50, 3, -100},                        // right of the cells
      {0, 20, 50, 3, 1},     {0, 20, 43, 3, 0},    // upper slanted part of row 1
      {1, 20, 43, 3, 1},                           // ... unless channel 1 is current
      {0, 5, 10, 3, 0},      {0, 5, 32, 3, -100},  // the gap between two cells, left of the slant
      {0, 20, 36, 3, 0},                           // the gap, right of the slant
      {0, 20, 100, 3, 2},                          // the last cell's lower part
      {0, 20, 124, 3, 2},                          // below the last row: still the last channel
      {0, 20, 200, 3, -100}, {0, 20, 10, 0, -100},
      {0, 5, 20, 0, 0},  // no channels: the first cell's lower part only
  };
  for (const Case& c : cases)
    EXPECT_EQ(StripChannelAt(c.current, c.x, c.y, c.channels), c.expected)
        << c.current << " " << c.x << "," << c.y << " of " << c.channels;
}

// The strip picture shows the hand over a channel's cell and the arrow elsewhere, for the
// number of channels the strip was given.
TEST(ChannelStrip, PictureShowsTheHandOnlyOverTheCells) {
  kxw::test::Application();
  ChannelStrip strip;
  QPixmap picture(kStripWidth, 200);
  picture.fill(Qt::gray);
  strip.ShowPicture(picture);
  struct Case {
    int x, y, channels;
    bool hand;
  };
  const Case cases[] = {
      {20, 50, 3, true},   {5, 10, 3, true},   {1, 50, 3, false},  {32, 50, 3, false},
      {5, 32, 3, false},   // the gap between two cells, left of the slant
      {20, 36, 3, true},   // the gap, right of the slant
      {20, 124, 3, true},  // below the last row: still the last channel
      {20, 170, 3, false}, {20, 50, 1, false}, {20, 10, 0, false}, {5, 20, 0, true},
  };
  for (const Case& c : cases) {
    strip.channelCount = c.channels;
    QMouseEvent move(QEvent::MouseMove, QPointF(c.x, c.y),
                     strip.Image12->mapToGlobal(QPointF(c.x, c.y)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(strip.Image12, &move);
    EXPECT_EQ(strip.Image12->cursor().shape(), c.hand ? Qt::PointingHandCursor : Qt::ArrowCursor)
        << c.x << "," << c.y << " of " << c.channels;
  }
}

}  // namespace
}  // namespace harrowen
