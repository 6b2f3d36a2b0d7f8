#include "reader/document/reader_state.h"

#include "reader/render/image_memory.h"
#include "reader/render/spread_layout.h"

namespace pagrin {

namespace {
// The maximum-zoom image keeps three bytes a pixel.
constexpr int kMaxZoomBytesPerPixel = 3;
}  // namespace

void BoundMaxZoomToView(ReaderState& state) {
  const float bounded =
      BoundZoomFactor(state.MaxZoomFactor, {state.ViewWidth, state.ViewHeight, state.PageGap},
                      kImageBudgetBytes, kMaxZoomBytesPerPixel);
  if (bounded == state.MaxZoomFactor) return;
  state.MaxZoomFactor = bounded;
  state.StepZoomFactor = bounded - 1.0f;
}

// Never destroyed: a worker may still hold a lock while the process ends.
std::mutex& PdfLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::mutex& CacheBitmapLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

}  // namespace pagrin
