/*
 * Keeps the points of the outline being drawn and paints them onto the overlay. Start and Begin
 * reset the points, MoveTo and End add clamped points, and PaintOverlay redraws a rectangle from a
 * fresh copy of the fit image every time. For a free outline it draws only the segments added
 * since the last call, counted by painted_.
 */
#include "reader/clip/clip_outline.h"

#include <QPainter>
#include <algorithm>
#include <chrono>
#include <random>

#include "platform/adctl/cut_protocol.h"

namespace pagrin {
namespace {

QPoint Clamped(QPoint point, QSize view) {
  // The upper bound is kept at 0 or more because std::clamp requires it to be no lower than the
  // lower bound, even for an empty view.
  return {std::clamp(point.x(), 0, std::max(view.width() - 1, 0)),
          std::clamp(point.y(), 0, std::max(view.height() - 1, 0))};
}

QPen OutlinePen() { return QPen(QColor(220, 20, 40), 2); }

}  // namespace

int DrawRandomOffset() {
  std::mt19937 generator(
      static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
  return adctl::cut::kOffsetBase +
         static_cast<int>(generator() % static_cast<unsigned>(adctl::cut::kOffsetSpan));
}

void ClipOutline::Start(ClipShape shape) {
  shape_ = shape;
  Clear();
}

void ClipOutline::Clear() {
  points_.clear();
  offset_ = 0;
  painted_ = 0;
}

void ClipOutline::Begin(QPoint point, int randomOffset) {
  points_.assign(1, point);
  offset_ = randomOffset;
  painted_ = 0;
}

void ClipOutline::MoveTo(QPoint point, QSize view) {
  if (points_.empty()) return;
  const QPoint at = Clamped(point, view);
  // A rectangle holds only the down point and the latest point, and the second is replaced on
  // every move.
  if (shape_ == ClipShape::kRectangle) {
    points_.resize(2);
    points_[1] = at;
  } else if (points_.size() < kMaxPoints - 2) {  // room stays for the up and closing points
    points_.push_back(at);
  }
}

void ClipOutline::End(QPoint point, QSize view) {
  if (points_.empty()) return;
  if (shape_ == ClipShape::kRectangle) {
    if (points_.size() < 2) points_.push_back(points_.front());
    return;
  }
  points_.push_back(Clamped(point, view));
  points_.push_back(points_.front());
}

void ClipOutline::PaintOverlay(QImage& overlay, const QImage& fit) {
  const bool fresh = shape_ == ClipShape::kRectangle || painted_ == 0 ||
                     overlay.size() != fit.size() || painted_ > points_.size();
  if (fresh) {
    overlay = fit.copy();
    painted_ = 0;
  }
  if (overlay.isNull() || points_.empty()) return;
  QPainter painter(&overlay);
  painter.setPen(OutlinePen());
  if (shape_ == ClipShape::kRectangle) {
    if (points_.size() >= 2) {
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(QRect(points_[0], points_[1]).normalized());
    }
    return;
  }
  // Starting one point back joins the new segments to the last point already drawn: with 5 points
  // painted and 8 in all, points 4 to 7 are drawn as three lines.
  const std::size_t from = painted_ == 0 ? 0 : painted_ - 1;
  if (points_.size() - from >= 2) painter.drawPolyline(&points_[from], int(points_.size() - from));
  painted_ = points_.size();
}

}  // namespace pagrin
