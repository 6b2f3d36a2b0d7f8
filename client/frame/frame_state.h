// The main window's frame as plain geometry: dragging by the caption, sizing by the right and
// bottom edges, and collapsing into a strip at the top or left edge of the screen with its
// restore. Rectangles are in the coordinates of the screen the window is on (its top-left
// corner is 0, 0). No widgets: the frame applies the rectangles it gets back.
#pragma once

#include <QPoint>
#include <QRect>

namespace harrowen {

// Frame limits.
inline constexpr int kDockZone = 8;          // a top above it, or a left up to one less, docks
inline constexpr int kTopStripHeight = 4;
inline constexpr int kLeftStripWidth = 3;
inline constexpr int kMinRestoredHeight = 250;  // a smaller saved height restores to 600
inline constexpr int kFallbackHeight = 600;
inline constexpr int kMinRestoredWidth = 150;
inline constexpr int kMinWidth = 100;
inline constexpr int kMinHeight = 60;

struct FrameState {
  bool Dragging = false;
  int DragX = 0, DragY = 0;
  bool SizingRight = false, SizingBottom = false;
  bool DockedTop = false;
  int SavedHeight = 0;
  bool DockedLeft = false;
  int SavedWidth = 0;
  bool TopMost = false;  // the window is to stay above the others

  // Mouse down on the caption (not while the re-collapse check runs): a drag starts with the
  // left button on a window that is not maximised.
  void StartDrag(bool leftButton, bool maximised, QPoint inCaption);
  // Mouse move on the caption: the window follows; a top above the dock zone or a left in it
  // collapses it (both may on the same move).
  QRect DragTo(const QRect& window, bool maximised, QPoint inCaption);

  // Collapse to the top strip (the after-read action and the re-collapse check).
  QRect CollapseTop(const QRect& window);
  // The mouse touched the top strip: the saved height (600 when it was small) comes back.
  QRect RestoreTop(const QRect& window, bool maximised);
  // The mouse touched the left strip: the saved width (at least 150) comes back at left 8.
  QRect RestoreLeft(const QRect& window, bool maximised);

  // Edge sizing: started with the left button on a window that is not maximised; each move
  // adds the mouse's position within the edge strip; the floor ends the sizing.
  void StartSizing(bool right, bool leftButton, bool maximised);
  QRect SizeBy(const QRect& window, bool right, int offset);
};

}  // namespace harrowen
