// The reading view's input: mouse buttons, moves, the wheel and keys.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "reader/app/pagrin_view.h"
#include "reader/app/view_clip_handler.h"

namespace {

// The private scroll codes of the arrow keys: a small step.
constexpr int kArrowStep = 6;
// Each wheel event with a nonzero vertical delta scrolls by this fixed amount, however large the
// delta is.
constexpr int kWheelStep = 50;

}  // namespace

// The press point is kept so that OnLeftButtonUp can tell a click from a drag, and so that
// OnDragMove can measure the drag from it.
void CPagrinView::OnLeftButtonDown(QPoint point) {
  downPoint_ = point;
  leftDown_ = true;
  if (IsClipping()) clipHandler_->OnClipMouse(QEvent::MouseButtonPress, point);
}

// leftDown_ is cleared first so that later moves no longer drag. In fit state (0) a click zooms
// in. When zoomed (1 or 2), a release exactly at the press point zooms out, while any other point
// ends a drag. For example, a press at (100,50) and a release at (101,50) calls EndDrag.
void CPagrinView::OnLeftButtonUp(QPoint point) {
  leftDown_ = false;
  if (IsClipping()) {
    clipHandler_->OnClipMouse(QEvent::MouseButtonRelease, point);
    return;
  }
  if (!HasDocument()) return;
  switch (ZoomState()) {
    case 0:
      ClickZoomIn(point);
      break;
    case 1:
    case 2:
      if (point == downPoint_) {
        ClickZoomOut(point);
      } else {
        EndDrag();
      }
      break;
    default:
      break;
  }
}

void CPagrinView::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  // The right button turns the spread. It returns early so that the base handler runs only once.
  if (event->button() == Qt::LeftButton) {
    OnLeftButtonDown(point);
  } else if (event->button() == Qt::RightButton) {
    QWidget::mousePressEvent(event);
    OnRightButtonDown(point);
    return;
  }
  QWidget::mousePressEvent(event);
}

void CPagrinView::mouseReleaseEvent(QMouseEvent* event) {
  // Only a release that pairs with a left press seen by this view counts.
  if (event->button() == Qt::LeftButton && leftDown_) OnLeftButtonUp(event->position().toPoint());
  QWidget::mouseReleaseEvent(event);
}

void CPagrinView::mouseMoveEvent(QMouseEvent* event) {
  if (leftDown_ && (event->buttons() & Qt::LeftButton)) {
    const QPoint point = event->position().toPoint();
    if (IsClipping()) {
      clipHandler_->OnClipMouse(QEvent::MouseMove, point);
    } else if (HasDocument()) {
      OnDragMove(point);
    }
  }
  QWidget::mouseMoveEvent(event);
}

void CPagrinView::wheelEvent(QWheelEvent* event) {
  // A positive delta (wheel pushed away) scrolls up, toward 0. In fit state or while clipping, the
  // wheel does nothing.
  if (HasDocument() && ZoomState() != 0 && !IsClipping() && event->angleDelta().y() != 0)
    ScrollBy(Qt::Vertical, event->angleDelta().y() > 0 ? -kWheelStep : kWheelStep);
  QWidget::wheelEvent(event);
}

void CPagrinView::keyPressEvent(QKeyEvent* event) {
  if (!HasDocument()) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Arrow keys act only when zoomed and not clipping, but the key is still accepted in the other
  // states.
  const bool zoomed = (ZoomState() == 1 || ZoomState() == 2) && !IsClipping();
  switch (event->key()) {
    case Qt::Key_Left:
      if (zoomed) ScrollBy(Qt::Horizontal, -kArrowStep);
      break;
    case Qt::Key_Right:
      if (zoomed) ScrollBy(Qt::Horizontal, kArrowStep);
      break;
    case Qt::Key_Up:
      if (zoomed) ScrollBy(Qt::Vertical, -kArrowStep);
      break;
    case Qt::Key_Down:
      if (zoomed) ScrollBy(Qt::Vertical, kArrowStep);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter replays a release at the last press point: it zooms in there in fit state, or zooms
      // out when zoomed, since that point equals downPoint_.
      OnLeftButtonUp(downPoint_);
      break;
    case Qt::Key_PageUp:
      // JumpToSpread wraps around, so an index of -1 goes to the last spread and one past the last
      // goes to 0.
      JumpToSpread(State().CurrentSpreadIndex.load() - 1);
      break;
    case Qt::Key_PageDown:
      JumpToSpread(State().CurrentSpreadIndex.load() + 1);
      break;
    case Qt::Key_Home:
      JumpToSpread(0);
      break;
    case Qt::Key_End:
      JumpToSpread(State().LastSpreadIndex);
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}
