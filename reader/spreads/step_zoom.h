// The step zoom's window, composed on a spread worker's thread: the view asks for it and
// never waits. The spread's running worker composes it at its next safe point (or at the
// end of its run); when no worker runs on the spread, a run of its own does. Only the
// latest request counts: a newer one replaces one not yet taken.
//
// Threads: Put, Clear and Pending on the main thread; Take on a worker's thread.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <mutex>
#include <optional>

#include "reader/document/spread_record.h"
#include "reader/pages/spread_images.h"

namespace pagrin {

// Margin added to a zoomed spread's canvas for the scroll ranges and the drag limits.
constexpr int kZoomScrollMargin = 16;

struct StepZoomRequest {
  std::uint64_t id = 0;
  int spreadIndex = -1;
  float factor = 1.0f;      // the step zoom factor asked for
  float baseFactor = 0.0f;  // the factor `base` was taken at (0: none, taken as it is)
  QPoint base;              // the step position shown before
  QPoint clickPoint;        // ClickPoint
};

struct StepZoomWindow {
  std::uint64_t id = 0;  // the request's
  int spreadIndex = -1;
  float factor = 1.0f;
  QImage window;  // view-sized
  QPoint offset;  // the position in the zoomed spread (the spread's stored offset)
  QSize canvas;   // the zoomed spread's size, for the scroll bars
};

class StepZoomMailbox {
 public:
  void Put(const StepZoomRequest& request);
  void Clear();
  bool Pending(int spreadIndex) const;
  // The request for the spread, taken out; none when there is none for it.
  std::optional<StepZoomRequest> Take(int spreadIndex);

 private:
  mutable std::mutex mutex_;
  std::optional<StepZoomRequest> request_;
};

// A position inside the zoomed spread of the layouts of `use`: x from 0 to the canvas width
// + margin - view width, y likewise (a negative upper bound wins).
QPoint ClampZoomOffset(const SpreadRecord& spread, ZoomUse use, float zoom,
                       const ViewGeometry& view, QPoint position);

// Lays out both pages at the request's factor (opening them when needed), moves the
// position with the factor, keeps it inside the canvas, stores it as the spread's offset
// and composes the step-zoom window there. By whoever owns the spread (its worker, under
// the spread lock); `context` must have no safe point.
StepZoomWindow ComposeStepZoom(SpreadRecord& spread, const SpreadContext& context,
                               const StepZoomRequest& request);

}  // namespace pagrin
