// The geometry of the reading view's animations: the wipe of a page turn and the frames of
// the zoom animations. The view draws each frame into a memory image and shows it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <vector>

namespace pagrin {

// A copy of the full view height from the new spread's buffer onto the view.
struct WipeCopy {
  int targetX = 0;
  int width = 0;
  int sourceX = 0;
};

inline constexpr int kWipeFrames = 11;

// The two copies of wipe frame k (1..kWipeFrames) in a view `viewWidth` wide: a forward wipe
// opens from the right edge, a backward one from the left.
std::array<WipeCopy, 2> WipeFrame(int viewWidth, int frame, bool forward);

// The frames of a zoom animation with zoom factor `zoom`: 0 up to 13 - c when zooming in,
// 14 - c down to 0 when zooming out, c falling from 11 (zoom up to 1) to 1 (zoom above 6).
std::vector<int> ZoomAnimationFrames(float zoom, bool zoomIn);

// The part of the source buffer that frame i stretches over the whole view, growing
// around the point (px, py).
QRect ZoomAnimationSource(int frame, float zoom, QPoint point, QSize view);

}  // namespace pagrin
