// The outline the reader draws over the fit image in clipping mode: a rectangle (the down
// point and the last point moved to) or a free outline (every point the mouse passed,
// closed back to the first), in view coordinates, with the random offset that goes with
// the points to the clipping panel. It also paints the outline onto the overlay that the
// view shows while the outline is drawn.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <vector>

namespace pagrin {

enum class ClipShape { kRectangle = 0, kOutline = 1 };

// A random offset for a new outline, from the range the clipping panel expects; the
// generator is seeded with the present time.
int DrawRandomOffset();

class ClipOutline {
 public:
  // The most points one outline holds; a drag that passes it keeps its first points and
  // is still closed back to its start.
  static constexpr int kMaxPoints = 60000;

  // A new outline of this shape: no points, offset 0.
  void Start(ClipShape shape);
  // Ends the outline: no points, offset 0 (the shape stays).
  void Clear();

  // Button down: the first point, and the offset drawn for this outline.
  void Begin(QPoint point, int randomOffset);
  // Mouse moved while the button is down; the point is kept inside the view.
  void MoveTo(QPoint point, QSize view);
  // Button up: a rectangle keeps its two points (the down point twice when the mouse did
  // not move); a free outline gets the up point and then its first point again.
  void End(QPoint point, QSize view);

  ClipShape shape() const { return shape_; }
  int randomOffset() const { return offset_; }
  const std::vector<QPoint>& points() const { return points_; }

  // Brings the overlay up to date with the outline: a copy of the fit image with the
  // rectangle, or with the lines of the free outline (only the new ones are drawn when the
  // overlay already shows the earlier ones).
  void PaintOverlay(QImage& overlay, const QImage& fit);

 private:
  ClipShape shape_ = ClipShape::kRectangle;
  int offset_ = 0;
  std::vector<QPoint> points_;
  std::size_t painted_ = 0;  // points of a free outline already on the overlay
};

}  // namespace pagrin
