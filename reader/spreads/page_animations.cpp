/*
 * Computes the per-frame geometry of the reading view's animations: which strips of the new
 * spread's buffer a page-turn wipe copies, which frame numbers a zoom plays, and which source
 * rectangle each zoom frame stretches over the view.
 */
#include "reader/spreads/page_animations.h"

#include <algorithm>

namespace pagrin {

std::array<WipeCopy, 2> WipeFrame(int viewWidth, int frame, bool forward) {
  // Each frame uncovers one more tenth of the width, capped at the full width. With a width of
  // 1000, frame 3 covers 300, split into two copies 150 wide at x 700 and x 850; the first is
  // taken from source x 0 and the second from the same x.
  const int step = viewWidth / 10;
  const int covered = std::min(frame * step, viewWidth);
  const int half = covered / 2;
  if (forward) {
    return {WipeCopy{viewWidth - covered, half, 0},
            WipeCopy{viewWidth - covered + half, half, viewWidth - covered + half}};
  }
  return {WipeCopy{0, half, 0}, WipeCopy{half, half, viewWidth - half}};
}

std::vector<int> ZoomAnimationFrames(float zoom, bool zoomIn) {
  int c = 1;
  if (zoom <= 1)
    c = 11;
  else if (zoom <= 2)
    c = 7;
  else if (zoom <= 3)
    c = 6;
  else if (zoom <= 4)
    c = 4;
  else if (zoom <= 5)
    c = 3;
  else if (zoom <= 6)
    c = 2;
  std::vector<int> frames;
  if (zoomIn) {
    for (int i = 0; i <= 13 - c; ++i) frames.push_back(i);
  } else {
    for (int i = 14 - c; i >= 0; --i) frames.push_back(i);
  }
  return frames;
}

QRect ZoomAnimationSource(int frame, float zoom, QPoint point, QSize view) {
  const double d = 1.0 + frame * static_cast<double>(zoom) / 14.0;
  const double e = 1.0 / d;
  const int x = static_cast<int>(e * static_cast<int>(d * point.x() - point.x()));
  const int y = static_cast<int>(e * static_cast<int>(d * point.y() - point.y()));
  return QRect(x, y, static_cast<int>(e * view.width()), static_cast<int>(e * view.height()));
}

}  // namespace pagrin
