/*
 * Keeps the latest step-zoom request in one mutex-guarded slot and composes its window. The main
 * thread puts or clears a request, while a worker takes only its own spread's, and taking empties
 * the slot so each request is composed at most once. Composing lays out both pages at the new
 * factor, rescales the earlier position from its base factor, clamps it to the canvas, stores it
 * as the spread's offset and renders the window there, returning it with the canvas size.
 */
#include "reader/spreads/step_zoom.h"

#include <algorithm>
#include <cmath>

namespace pagrin {
namespace {

// Non-finite gives 0; the clamp keeps the cast within int range, and the cast truncates toward
// zero: 3.7 gives 3, -3.7 gives -3, 1e12 gives 2000000000.
int Trunc(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, -2.0e9, 2.0e9));
}

}  // namespace

void StepZoomMailbox::Put(const StepZoomRequest& request) {
  std::lock_guard guard(mutex_);
  // Replaces any earlier request, whatever its spread.
  request_ = request;
}

void StepZoomMailbox::Clear() {
  std::lock_guard guard(mutex_);
  request_.reset();
}

bool StepZoomMailbox::Pending(int spreadIndex) const {
  std::lock_guard guard(mutex_);
  return request_ && request_->spreadIndex == spreadIndex;
}

std::optional<StepZoomRequest> StepZoomMailbox::Take(int spreadIndex) {
  std::lock_guard guard(mutex_);
  // A request for another spread stays in the slot.
  if (!request_ || request_->spreadIndex != spreadIndex) return std::nullopt;
  std::optional<StepZoomRequest> taken = std::move(request_);
  request_.reset();
  return taken;
}

QPoint ClampZoomOffset(const SpreadRecord& spread, ZoomUse use, float zoom,
                       const ViewGeometry& view, QPoint position) {
  const int side = static_cast<int>(use);
  const CanvasSize canvas =
      SpreadCanvasSize(spread.pages[0].zoomed[side].layout, spread.pages[1].zoomed[side].layout,
                       zoom, view.Metrics());
  // With a canvas 3000 wide, view 1200: right = 3000 + 16 - 1200 = 1816, so x = 2500 becomes 1816.
  // A canvas 800 wide gives -384, and the min makes every x -384.
  const int right = canvas.width + kZoomScrollMargin - view.viewWidth;
  const int bottom = canvas.height + kZoomScrollMargin - view.viewHeight;
  return QPoint(std::min(std::max(position.x(), 0), right),
                std::min(std::max(position.y(), 0), bottom));
}

StepZoomWindow ComposeStepZoom(SpreadRecord& spread, const SpreadContext& context,
                               const StepZoomRequest& request) {
  SpreadContext atFactor = context;
  atFactor.view.stepZoomFactor = request.factor;
  const float factor = request.factor;
  for (PageSlot& page : spread.pages) {
    if (!page.opened) page.Open(context.source, context.pdfLock);
    page.LayOutZoomed(ZoomUse::kStepZoom, factor, atFactor.view.Metrics());
  }
  // The position scales with the factor; a factor of 0 has no position to scale.
  const QPoint base = request.base;
  const float from = request.baseFactor;
  const QPoint unzoomed =
      from == 0.0f ? base : QPoint(Trunc(base.x() / from), Trunc(base.y() / from));
  spread.useStoredOffset = true;
  spread.storedOffset =
      ClampZoomOffset(spread, ZoomUse::kStepZoom, factor, atFactor.view,
                      QPoint(Trunc(unzoomed.x() * factor), Trunc(unzoomed.y() * factor)));
  for (PageSlot& page : spread.pages) page.Zoomed(ZoomUse::kStepZoom).regionRendered = false;
  const ZoomWindowPlace place{true, spread.storedOffset, request.clickPoint};
  ComposeStepZoomView(spread.images, spread.Pages(), atFactor, place, false);

  StepZoomWindow result;
  result.id = request.id;
  result.spreadIndex = spread.index;
  result.factor = factor;
  result.window = spread.images.stepZoomWindow;
  result.offset = spread.storedOffset;
  const CanvasSize canvas = SpreadCanvasSize(spread.pages[0].Zoomed(ZoomUse::kStepZoom).layout,
                                             spread.pages[1].Zoomed(ZoomUse::kStepZoom).layout,
                                             factor, atFactor.view.Metrics());
  result.canvas = QSize(canvas.width, canvas.height);
  return result;
}

}  // namespace pagrin
