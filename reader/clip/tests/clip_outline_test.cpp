/*
 * Checks ClipOutline, which records the mouse path of a clip in view coordinates. Start picks the
 * shape, Begin sets the first point and the offset, MoveTo and End add points clamped to the view,
 * and Clear empties the outline but keeps the shape. A rectangle keeps only the down point and the
 * latest move. A free outline keeps every point up to kMaxPoints and is closed back to its start.
 * PaintOverlay draws the current outline over a copy of the fit image.
 */
#include "reader/clip/clip_outline.h"

#include <gtest/gtest.h>

#include "platform/adctl/cut_protocol.h"

namespace pagrin {
namespace {

// Points are clamped to x 0..399 and y 0..299.
const QSize kOutlineView(400, 300);

QImage Fit() {
  QImage fit(kOutlineView, QImage::Format_RGB32);
  fit.fill(QColor(247, 243, 247));
  return fit;
}

TEST(ClipOutline, ARectangleWithoutMovementKeepsTwoIdenticalPoints) {
  ClipOutline outline;
  outline.Start(ClipShape::kRectangle);
  outline.Begin({50, 60}, 300);
  outline.End({50, 60}, kOutlineView);
  EXPECT_EQ(outline.points(), (std::vector<QPoint>{{50, 60}, {50, 60}}));
  // randomOffset returns the value that was given to Begin.
  EXPECT_EQ(outline.randomOffset(), 300);
}

TEST(ClipOutline, ARectangleKeepsTheDownPointAndTheLastPointInsideTheView) {
  ClipOutline outline;
  outline.Start(ClipShape::kRectangle);
  outline.Begin({50, 60}, 300);
  outline.MoveTo({100, 100}, kOutlineView);
  outline.MoveTo({900, -40}, kOutlineView);
  outline.End({120, 120}, kOutlineView);
  // The move to (900, -40) is clamped to (399, 0). End's own point (120, 120) does not replace the
  // last move for a rectangle.
  EXPECT_EQ(outline.points(), (std::vector<QPoint>{{50, 60}, {399, 0}}));
}

TEST(ClipOutline, AFreeOutlineIsClosedBackToItsStart) {
  ClipOutline outline;
  outline.Start(ClipShape::kOutline);
  outline.Begin({10, 10}, 300);
  outline.MoveTo({100, 10}, kOutlineView);
  outline.MoveTo({100, 500}, kOutlineView);
  outline.End({-5, 100}, kOutlineView);
  // Out-of-view moves are clamped, End's point is added, and the start point is repeated to close
  // the outline.
  EXPECT_EQ(outline.points(),
            (std::vector<QPoint>{{10, 10}, {100, 10}, {100, 299}, {0, 100}, {10, 10}}));
  outline.Clear();
  EXPECT_TRUE(outline.points().empty());
  EXPECT_EQ(outline.randomOffset(), 0);
  EXPECT_EQ(outline.shape(), ClipShape::kOutline);
}

TEST(ClipOutline, ALongDragKeepsItsFirstPointsAndStillCloses) {
  ClipOutline outline;
  outline.Start(ClipShape::kOutline);
  outline.Begin({0, 0}, 300);
  for (int i = 0; i < ClipOutline::kMaxPoints + 500; ++i)
    outline.MoveTo({i % 400, i % 300}, kOutlineView);
  outline.End({7, 7}, kOutlineView);
  // Moves past the cap are dropped, but End still fits: its point goes second to last and the
  // closing start point goes last, for exactly kMaxPoints points.
  ASSERT_EQ(outline.points().size(), std::size_t(ClipOutline::kMaxPoints));
  EXPECT_EQ(outline.points()[ClipOutline::kMaxPoints - 2], QPoint(7, 7));
  EXPECT_EQ(outline.points().back(), QPoint(0, 0));
}

TEST(ClipOutline, TheOverlayShowsTheOutlineOverACopyOfTheFitImage) {
  const QImage fit = Fit();
  QImage overlay;
  ClipOutline outline;
  outline.Start(ClipShape::kRectangle);
  outline.Begin({20, 20}, 300);
  outline.MoveTo({200, 150}, kOutlineView);
  outline.PaintOverlay(overlay, fit);
  EXPECT_NE(overlay.pixel(20, 80), fit.pixel(20, 80));    // left edge drawn
  // The rectangle is drawn as an outline only, so the inside keeps the fit image's pixels.
  EXPECT_EQ(overlay.pixel(100, 80), fit.pixel(100, 80));  // hollow inside
  outline.MoveTo({60, 60}, kOutlineView);                 // a smaller rectangle replaces the first
  outline.PaintOverlay(overlay, fit);
  // Each overlay is painted again from the fit image, so the earlier, larger rectangle's edge at x
  // = 200 is gone.
  EXPECT_EQ(overlay.pixel(200, 80), fit.pixel(200, 80));
  EXPECT_EQ(fit.pixel(20, 80), QColor(247, 243, 247).rgb());  // the fit image is untouched

  outline.Start(ClipShape::kOutline);
  outline.Begin({10, 100}, 300);
  outline.PaintOverlay(overlay, fit);
  outline.MoveTo({300, 100}, kOutlineView);
  outline.PaintOverlay(overlay, fit);
  outline.MoveTo({300, 250}, kOutlineView);
  outline.PaintOverlay(overlay, fit);
  EXPECT_NE(overlay.pixel(150, 100), fit.pixel(150, 100));
  EXPECT_NE(overlay.pixel(300, 200), fit.pixel(300, 200));
  // Start with a new shape drops the earlier rectangle from the overlay.
  EXPECT_EQ(overlay.pixel(60, 60), fit.pixel(60, 60));  // the rectangle is gone
}

TEST(ClipOutline, RandomOffsetsStayInTheAgreedRange) {
  for (int i = 0; i < 50; ++i) {
    // Each draw must fall in the half-open range from kOffsetBase to kOffsetBase + kOffsetSpan.
    const int offset = DrawRandomOffset();
    EXPECT_GE(offset, adctl::cut::kOffsetBase);
    EXPECT_LT(offset, adctl::cut::kOffsetBase + adctl::cut::kOffsetSpan);
  }
}

}  // namespace
}  // namespace pagrin
