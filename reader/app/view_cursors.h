// The reading view's cursors: a magnifier with a plus sign (fit state: a click zooms in),
// an open hand with a small magnifier showing a minus sign (zoomed: a click zooms out, a
// drag moves), and the open hand alone while the zoomed spread is dragged.
#pragma once

#include <QCursor>

namespace pagrin {

QCursor ZoomInCursor();
QCursor ZoomOutCursor();
QCursor DragCursor();

}  // namespace pagrin
