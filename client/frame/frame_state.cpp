/*
 * Turns caption drags, edge sizing, and collapse to or restore from a screen-edge strip into new
 * window rectangles. FrameState's fields carry the flags and saved sizes from one call to the
 * next. StartDrag or StartSizing arm a gesture, DragTo or SizeBy answer each move until it ends,
 * and the collapse and restore methods swap the window with a thin strip while keeping the size to
 * return to.
 */
#include "client/frame/frame_state.h"

namespace harrowen {

void FrameState::StartDrag(bool leftButton, bool maximised, QPoint inCaption) {
  Dragging = leftButton && !maximised;
  if (Dragging) {
    DragX = inCaption.x();
    DragY = inCaption.y();
  }
}

QRect FrameState::DragTo(const QRect& window, bool maximised, QPoint inCaption) {
  if (!Dragging || maximised) return window;
  // The shift is the mouse's current caption offset minus its offset at the press, which keeps the
  // grab point under the mouse: pressed at 100,10 and now at 130,5, the window moves by 30,-5.
  QRect moved = window.translated(inCaption.x() - DragX, inCaption.y() - DragY);
  if (moved.top() < kDockZone) {
    Dragging = false;
    DockedTop = true;
    SavedHeight = moved.height();
    moved.setHeight(kTopStripHeight);
    moved.moveTop(0);
    TopMost = true;
  }
  // This test runs after the top test, so one move can dock both ways; either dock ends the drag.
  if (moved.left() <= kDockZone - 1) {
    Dragging = false;
    DockedLeft = true;
    SavedWidth = moved.width();
    moved.setWidth(kLeftStripWidth);
    moved.moveLeft(0);
    TopMost = true;
  }
  return moved;
}

QRect FrameState::CollapseTop(const QRect& window) {
  Dragging = false;
  DockedTop = true;
  SavedHeight = window.height() < kMinRestoredHeight ? kFallbackHeight : window.height();
  QRect strip = window;
  strip.setHeight(kTopStripHeight);
  strip.moveTop(0);
  TopMost = true;
  return strip;
}

QRect FrameState::RestoreTop(const QRect& window, bool maximised) {
  if (!DockedTop || maximised) return window;
  QRect restored = window;
  restored.setHeight(SavedHeight < kMinRestoredHeight ? kFallbackHeight : SavedHeight);
  DockedTop = false;
  TopMost = false;
  return restored;
}

QRect FrameState::RestoreLeft(const QRect& window, bool maximised) {
  if (!DockedLeft || maximised) return window;
  QRect restored = window;
  restored.setWidth(SavedWidth < kMinRestoredWidth ? kMinRestoredWidth : SavedWidth);
  restored.moveLeft(kDockZone);
  DockedLeft = false;
  return restored;  // stays above the others
}

void FrameState::StartSizing(bool right, bool leftButton, bool maximised) {
  (right ? SizingRight : SizingBottom) = leftButton && !maximised;
}

QRect FrameState::SizeBy(const QRect& window, bool right, int offset) {
  bool& sizing = right ? SizingRight : SizingBottom;
  if (!sizing) return window;
  QRect sized = window;
  const int floor = right ? kMinWidth : kMinHeight;
  int size = (right ? window.width() : window.height()) + offset;
  // A size at or below the floor is clamped and ends the sizing: a width of 120 with an offset of
  // -30 gives 90, which becomes 100 and stops.
  if (size <= floor) {
    size = floor;
    sizing = false;
  }
  right ? sized.setWidth(size) : sized.setHeight(size);
  return sized;
}

}  // namespace harrowen
