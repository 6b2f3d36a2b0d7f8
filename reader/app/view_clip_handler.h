// What the reading view asks of the clipping mode: while it is on, the view's left-button
// input goes to it; a document being opened ends it.
#pragma once

#include <QEvent>
#include <QPoint>

class ViewClipHandler {
 public:
  virtual ~ViewClipHandler() = default;
  // The clipping mode is on: the view's mouse input belongs to it.
  virtual bool IsClipping() const = 0;
  // Leaves the clipping mode (another document is being opened).
  virtual void LeaveClipping() = 0;
  // A left-button press, move or release in the view while clipping.
  virtual void OnClipMouse(QEvent::Type type, QPoint point) = 0;
};
