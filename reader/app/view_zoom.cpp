// The reading view's zoom: the click zoom in and out, the step zoom, dragging the zoomed
// spread, its scroll bars and the zoom animations. Every use of the current spread's pages
// and images goes through a SpreadHold, so that a worker still running on the spread waits
// at a safe point meanwhile. Neither zoom waits for the worker: while it still draws the
// maximum-zoom image, the fit image enlarged stands in for the click zoom until its run
// ends; the step zoom's window is composed by a worker (the spread's own at its next safe
// point, or a run of its own) and shown when it comes.
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "reader/app/pagrin_view.h"
#include "reader/document/pagrin_doc.h"
#include "reader/spreads/page_animations.h"

using pagrin::SpreadHold;
using pagrin::SpreadRecord;
using pagrin::ZoomUse;

namespace {

// Waiting for the maximum-zoom image: 15 times 300 ms.
constexpr std::chrono::milliseconds kMaxZoomWait{15 * 300};

int Trunc(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, -2.0e9, 2.0e9));
}

bool SameFactor(float a, float b) { return std::fabs(a - b) < 1e-4f; }

ZoomUse UseOf(int zoomState) { return zoomState == 1 ? ZoomUse::kMaxZoom : ZoomUse::kStepZoom; }

void ClearRegionMarks(SpreadRecord& spread, ZoomUse use) {
  for (pagrin::PageSlot& page : spread.pages) page.Zoomed(use).regionRendered = false;
}

}  // namespace

bool CPagrinView::WaitForMaxZoomImage() {
  SpreadRecord* spread = Current();
  if (!spread || !scheduler_) return false;
  // The worker's run ends with the maximum-zoom image; its marks are read after it.
  scheduler_->WaitForWorker(*spread, kMaxZoomWait);
  SpreadHold hold(*spread);
  return spread->images.maxZoomReady;
}

QImage CPagrinView::MaxZoomImage() {
  SpreadRecord* spread = Current();
  if (!spread || !WaitForMaxZoomImage()) return {};
  SpreadHold hold(*spread);
  return spread->images.maxZoomReady ? spread->images.maxZoomImage : QImage();
}

QPoint CPagrinView::ClampedOffset(SpreadRecord& spread, QPoint position, int zoomState) const {
  const float zoom = zoomState == 1 ? State().MaxZoomFactor : State().StepZoomFactor;
  return pagrin::ClampZoomOffset(spread, UseOf(zoomState), zoom, scheduler_->Geometry(), position);
}

QImage CPagrinView::ComposeZoomWindow(SpreadRecord& spread, int zoomState) {
  const pagrin::ZoomWindowPlace place{spread.useStoredOffset, spread.storedOffset, clickPoint_};
  const pagrin::SpreadContext context = RenderContext(spread, false);
  if (zoomState == 1) {
    const QPoint position =
        pagrin::ComposeClickZoomView(spread.images, spread.Pages(), context, place, false);
    if (!spread.useStoredOffset) zoomOffset_ = position;
    return spread.images.clickZoomWindow;
  }
  pagrin::ComposeStepZoomView(spread.images, spread.Pages(), context, place, false);
  return spread.images.stepZoomWindow;
}

void CPagrinView::ClickZoomIn(QPoint point) {
  SpreadRecord* spread = Current();
  if (!spread) return;
  const float zoom = State().MaxZoomFactor;
  State().ZoomState = 1;
  State().StepZoomFactor = zoom;
  clickPoint_ = point;
  // The clicked point stays in place.
  DropStepZoom();
  zoomOffset_ = stepOffset_ =
      QPoint(Trunc(point.x() * zoom - point.x()), Trunc(point.y() * zoom - point.y()));
  // The maximum-zoom image is still to come while the spread's worker runs, or while its
  // run waits for a place.
  bool imageComing = CurrentWorkerRuns();
  if (!imageComing && scheduler_->IsForegroundWaiting()) {
    SpreadHold hold(*spread);
    imageComing = !spread->images.maxZoomReady;
  }
  if (imageComing) {
    // Nothing waits for it: the fit image enlarged stands in until the worker's run ends
    // (OnRunEnded).
    clickZoomWaiting_ = true;
    const QImage interim = InterimClickZoom();
    if (ZoomAnimationOn()) {
      AnimateZoomIn(ShownFit(), zoom, clickPoint_, interim);
    } else {
      Display(interim);
    }
  } else {
    QImage fit;
    {
      SpreadHold hold(*spread);
      fit = spread->images.fitBuffer;
    }
    ShowClickZoomWindow(ZoomAnimationOn() ? fit : QImage());
  }
  UpdateCursor();
  LogAction("放大", point.x(), point.y(), stepOffset_.x(), stepOffset_.y());
}

void CPagrinView::ShowClickZoomWindow(const QImage& animateFrom) {
  SpreadRecord* spread = Current();
  if (!spread) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  QImage window;
  {
    SpreadHold hold(*spread);
    // A new click zoom keeps the clicked point in place.
    spread->useStoredOffset = false;
    ClearRegionMarks(*spread, ZoomUse::kMaxZoom);
    window = ComposeZoomWindow(*spread, 1);
  }
  if (animateFrom.isNull()) {
    Display(window);
  } else {
    AnimateZoomIn(animateFrom, State().MaxZoomFactor, clickPoint_, window);
  }
  stepOffset_ = zoomOffset_;
  ScrollBarsForClickZoom();
  QGuiApplication::restoreOverrideCursor();
}

QImage CPagrinView::ShownFit() const {
  // Before the first image of the spread has come (a turn's spread drawn from its cache
  // file), the image on screen stands in: never a blank view.
  if (currentFit_.cacheKey() == blankBuffer_.cacheKey() && !displayBuffer_.isNull())
    return displayBuffer_;
  return currentFit_;
}

QImage CPagrinView::InterimClickZoom() const {
  const float zoom = State().MaxZoomFactor;
  const QSize view(State().ViewWidth, State().ViewHeight);
  const QImage source = ShownFit();
  if (source.isNull() || view.isEmpty() || zoom <= 0.0f) return source;
  // The part of the fit image that the zoomed window will show.
  const QRectF part(zoomOffset_.x() / zoom, zoomOffset_.y() / zoom, view.width() / zoom,
                    view.height() / zoom);
  QImage interim(view, QImage::Format_RGB32);
  interim.fill(QColor(247, 243, 247));
  {
    QPainter painter(&interim);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(view)), source, part);
  }
  return interim;
}

void CPagrinView::ClickZoomOut(QPoint point) {
  SpreadRecord* spread = Current();
  if (!spread) return;
  const int previousState = State().ZoomState;
  State().ZoomState = 0;
  clickZoomWaiting_ = false;
  DropStepZoom();
  HideScrollBars();
  const QImage fit = CurrentFit();
  if ((previousState == 1 || (previousState == 2 && State().StepZoomFactor > 1)) &&
      ZoomAnimationOn()) {
    AnimateZoomOut(fit, State().MaxZoomFactor, clickPoint_, fit);
  } else {
    Display(fit);
  }
  State().StepZoomFactor = State().MaxZoomFactor - 1.0f;
  zoomOffset_ = stepOffset_ = QPoint();
  UpdateCursor();
  LogAction("缩小", point.x(), point.y(), 0, 0);
}

QImage CPagrinView::CurrentFit() {
  SpreadRecord* spread = Current();
  if (!spread || CurrentWorkerRuns()) {
    // Its fit image as last shown; the worker's own buffers stay its own.
    return currentFit_;
  }
  SpreadHold hold(*spread);
  pagrin::RenderSpreadCurrentZoom(spread->images, spread->Pages(), RenderContext(*spread, false),
                                  false, false);
  return currentFit_ = spread->images.fitBuffer;
}

void CPagrinView::EndDrag() {
  SpreadRecord* spread = Current();
  if (!spread || stepZoomWaiting_) return;
  if (State().ZoomState == 1) zoomOffset_ = draggedOffset_;
  stepOffset_ = draggedOffset_;
  const QSignalBlocker blockVertical(verticalBar_);
  const QSignalBlocker blockHorizontal(horizontalBar_);
  verticalBar_->setValue(stepOffset_.y());
  horizontalBar_->setValue(stepOffset_.x());
  lastVertical_ = verticalBar_->value();
  lastHorizontal_ = horizontalBar_->value();
  UpdateCursor();
}

void CPagrinView::OnDragMove(QPoint point) {
  SpreadRecord* spread = Current();
  const int zoomState = ZoomState();
  if (!spread || (zoomState != 1 && zoomState != 2)) return;
  // While a zoom waits for its window, the stand-in does not move.
  if (clickZoomWaiting_ || stepZoomWaiting_) return;
  setCursor(dragCursor_);
  const QPoint base = zoomState == 1 ? zoomOffset_ : stepOffset_;
  QImage window;
  {
    SpreadHold hold(*spread);
    spread->storedOffset = draggedOffset_ =
        ClampedOffset(*spread, downPoint_ - point + base, zoomState);
    spread->useStoredOffset = true;
    ClearRegionMarks(*spread, UseOf(zoomState));
    window = ComposeZoomWindow(*spread, zoomState);
  }
  Display(window);
}

void CPagrinView::StepZoomIn() {
  SpreadRecord* spread = Current();
  if (!HasDocument() || !spread) return;
  pagrin::ReaderState& state = State();
  if (state.StepZoomFactor + 1.0f > kHighestStepZoom) return;
  if (state.ZoomState == 0) clickPoint_ = QPoint();
  const float from = state.StepZoomFactor;
  state.StepZoomFactor += 1.0f;
  state.ZoomState = 2;
  const QImage before = displayBuffer_;
  RequestStepZoomWindow(*spread, from);
  // The window follows when its worker has composed it (OnStepZoomWindow).
  AnimateZoomIn(before, 1.0f, QPoint(), ZoomAnimationEnd(before, 1.0f, QPoint(), true));
  if (SameFactor(state.StepZoomFactor, state.MaxZoomFactor)) {
    state.ZoomState = 1;
  } else if (SameFactor(state.StepZoomFactor, 1.0f)) {
    state.ZoomState = 0;
  }
  UpdateCursor();
}

void CPagrinView::StepZoomOut() {
  SpreadRecord* spread = Current();
  if (!HasDocument() || !spread) return;
  pagrin::ReaderState& state = State();
  state.ZoomState = 2;
  const float from = state.StepZoomFactor;
  state.StepZoomFactor -= 1.0f;
  if (state.StepZoomFactor < 1.0f) {
    // Below the smallest step: the fit image again.
    state.StepZoomFactor = 1.0f;
    state.ZoomState = 0;
    DropStepZoom();
    HideScrollBars();
    stepOffset_ = QPoint();
    Display(CurrentFit());
    UpdateCursor();
    return;
  }
  if (SameFactor(state.StepZoomFactor, state.MaxZoomFactor)) {
    state.ZoomState = 1;
  } else if (SameFactor(state.StepZoomFactor, 1.0f)) {
    state.ZoomState = 0;
    HideScrollBars();
  }
  RequestStepZoomWindow(*spread, from);
  AnimateZoomOut(displayBuffer_, 1.0f, QPoint(), displayBuffer_);
  UpdateCursor();
}

void CPagrinView::RequestStepZoomWindow(SpreadRecord& spread, float fromFactor) {
  // The position shown scales from the factor it was taken at: the last window's, while
  // an earlier request is still out.
  if (!stepZoomWaiting_) stepOffsetFactor_ = fromFactor;
  stepZoomWaiting_ = true;
  pagrin::StepZoomRequest request;
  request.id = ++stepZoomRequest_;
  request.spreadIndex = spread.index;
  request.factor = State().StepZoomFactor;
  request.baseFactor = stepOffsetFactor_;
  request.base = stepOffset_;
  request.clickPoint = clickPoint_;
  scheduler_->ComposeStepZoom(request);
}

void CPagrinView::DropStepZoom() {
  stepZoomWaiting_ = false;
  ++stepZoomRequest_;
  if (scheduler_) scheduler_->DropStepZoom();
}

void CPagrinView::OnStepZoomWindow(const pagrin::StepZoomWindow& window) {
  // Only the latest request's window, while the view still waits for it.
  if (!stepZoomWaiting_ || window.id != stepZoomRequest_ || !HasDocument() ||
      window.spreadIndex != State().CurrentSpreadIndex.load()) {
    return;
  }
  stepZoomWaiting_ = false;
  stepOffset_ = window.offset;
  stepOffsetFactor_ = window.factor;
  if (ZoomState() == 1) zoomOffset_ = stepOffset_;
  if (IsAnimating()) {
    animationLast_ = window.window;  // the animation ends on it
  } else {
    Display(window.window);
  }
  if (!SameFactor(window.factor, 1.0f)) ShowScrollBars(window.canvas, stepOffset_);
}

// Animations.

void CPagrinView::AnimateZoomIn(const QImage& source, float zoom, QPoint point,
                                const QImage& last) {
  AnimateZoom(source, zoom, point, true, last);
}

void CPagrinView::AnimateZoomOut(const QImage& source, float zoom, QPoint point,
                                 const QImage& last) {
  AnimateZoom(source, zoom, point, false, last);
}

void CPagrinView::AnimateZoom(const QImage& source, float zoom, QPoint point, bool zoomIn,
                              const QImage& last) {
  const QSize view(State().ViewWidth, State().ViewHeight);
  if (source.isNull() || view.isEmpty()) {
    Display(last);
    return;
  }
  if (animationBuffer_.size() != view) {
    animationBuffer_ = QImage(view, QImage::Format_RGB32);
    animationBuffer_.fill(QColor(247, 243, 247));
  }
  const std::vector<int> frames = pagrin::ZoomAnimationFrames(zoom, zoomIn);
  PlayAnimation(
      static_cast<int>(frames.size()),
      [this, source, zoom, point, view, frames](int k) {
        {
          QPainter painter(&animationBuffer_);
          painter.drawImage(
              QRect(QPoint(0, 0), view), source,
              pagrin::ZoomAnimationSource(frames[static_cast<std::size_t>(k)], zoom, point, view));
        }
        return animationBuffer_;
      },
      last);
}

QImage CPagrinView::ZoomAnimationEnd(const QImage& source, float zoom, QPoint point,
                                     bool zoomIn) const {
  const QSize view(State().ViewWidth, State().ViewHeight);
  const std::vector<int> frames = pagrin::ZoomAnimationFrames(zoom, zoomIn);
  if (source.isNull() || view.isEmpty() || frames.empty()) return source;
  QImage end(view, QImage::Format_RGB32);
  QPainter painter(&end);
  painter.drawImage(QRect(QPoint(0, 0), view), source,
                    pagrin::ZoomAnimationSource(frames.back(), zoom, point, view));
  return end;
}

// Scroll bars.

void CPagrinView::HideScrollBars() {
  for (QScrollBar* bar : {horizontalBar_, verticalBar_}) {
    const QSignalBlocker block(bar);
    bar->setRange(0, 0);
    bar->hide();
  }
  lastHorizontal_ = lastVertical_ = 0;
}

void CPagrinView::ShowScrollBars(QSize spreadSize, QPoint position) {
  HideScrollBars();
  const int ranges[2] = {spreadSize.width() + kScrollMargin - State().ViewWidth,
                         spreadSize.height() + kScrollMargin - State().ViewHeight};
  QScrollBar* bars[2] = {horizontalBar_, verticalBar_};
  const int positions[2] = {position.x(), position.y()};
  for (int i = 0; i < 2; ++i) {
    if (ranges[i] <= 0) continue;
    const QSignalBlocker block(bars[i]);
    bars[i]->setRange(0, ranges[i]);
    bars[i]->setPageStep(std::max(ranges[i] / 3, 1));
    bars[i]->setValue(positions[i]);
    bars[i]->show();
  }
  lastHorizontal_ = horizontalBar_->value();
  lastVertical_ = verticalBar_->value();
  PlaceScrollBars();
}

void CPagrinView::ScrollBarsForClickZoom() {
  SpreadRecord* spread = Current();
  if (!spread) return;
  pagrin::CanvasSize canvas;
  {
    SpreadHold hold(*spread);
    canvas = pagrin::SpreadCanvasSize(spread->pages[0].Zoomed(ZoomUse::kMaxZoom).layout,
                                      spread->pages[1].Zoomed(ZoomUse::kMaxZoom).layout,
                                      State().MaxZoomFactor,
                                      {State().ViewWidth, State().ViewHeight, State().PageGap});
  }
  ShowScrollBars(QSize(canvas.width, canvas.height), zoomOffset_);
}

void CPagrinView::PlaceScrollBars() {
  const int thickness = verticalBar_->sizeHint().width();
  const int height = horizontalBar_->sizeHint().height();
  const bool both = horizontalBar_->isVisible() && verticalBar_->isVisible();
  verticalBar_->setGeometry(width() - thickness, 0, thickness,
                            this->height() - (horizontalBar_->isVisible() ? height : 0));
  horizontalBar_->setGeometry(0, this->height() - height, width() - (both ? thickness : 0), height);
}

void CPagrinView::ScrollBy(Qt::Orientation orientation, int delta) {
  QScrollBar* bar = orientation == Qt::Horizontal ? horizontalBar_ : verticalBar_;
  const int value = std::clamp(bar->value() + delta, 0, bar->maximum());
  {
    const QSignalBlocker block(bar);
    bar->setValue(value);
  }
  OnScrollBarMoved(orientation, value);
}

void CPagrinView::OnScrollBarMoved(Qt::Orientation orientation, int value) {
  int& last = orientation == Qt::Horizontal ? lastHorizontal_ : lastVertical_;
  const int difference = value - last;
  last = value;
  if (difference != 0) DragBy(orientation, difference);
}

void CPagrinView::DragBy(Qt::Orientation orientation, int difference) {
  SpreadRecord* spread = Current();
  if (!spread || (ZoomState() != 1 && ZoomState() != 2)) return;
  if (clickZoomWaiting_ || stepZoomWaiting_) return;
  downPoint_ = orientation == Qt::Horizontal ? QPoint(difference, 0) : QPoint(0, difference);
  OnDragMove(QPoint(0, 0));
  zoomOffset_ = stepOffset_ = draggedOffset_;
  UpdateCursor();
}

bool CPagrinView::ZoomAnimationOn() const {
  return bInZoon_ ? *bInZoon_ != "0" : document_->Settings().BInZoon != "0";
}

QImage CPagrinView::FitImage() const {
  SpreadRecord* spread = Current();
  if (!spread) return {};
  SpreadHold hold(*spread);
  return spread->images.fitBuffer;
}

void CPagrinView::LeaveZoom() {
  if (HasDocument() && (ZoomState() == 1 || ZoomState() == 2)) ClickZoomOut(clickPoint_);
}
