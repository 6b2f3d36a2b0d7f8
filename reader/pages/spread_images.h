// The images of a two-page spread: the fit image (the whole spread scaled to the view), the
// maximum-zoom image (the whole spread at the maximum zoom factor) and the two view-sized
// windows of the click zoom and the step zoom. The renderers open and render the spread's
// pages (page_slot.h) and draw them where the spread layout puts them; the view only
// shows the finished buffers.
//
// The renderers run on a spread worker's thread under the spread lock, or on the main
// thread while no worker of the spread runs; they test the spread's cancel field after
// every step and every page (after both pages when the right one is drawn beside the left).
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

#include "reader/pages/page_data_source.h"
#include "reader/pages/page_slot.h"
#include "reader/render/spread_layout.h"

namespace pagrin {

// The reader-wide values the spread images depend on.
struct ViewGeometry {
  int viewWidth = 0;   // ViewWidth
  int viewHeight = 0;  // ViewHeight
  int pageGap = 2;     // PageGap
  float maxZoomFactor = 3.0f;
  float stepZoomFactor = 2.0f;
  QColor background{247, 243, 247};  // BackgroundColour

  ViewMetrics Metrics() const { return {viewWidth, viewHeight, pageGap}; }
  QSize ViewSize() const { return {viewWidth, viewHeight}; }
};

// A cache file of a spread image: written after a render, drawn back instead of rendering.
struct CacheFile {
  bool present = false;  // the file exists and holds the image
  std::string path;
};

enum class SpreadImageKind { kFit, kMaxZoom };

struct SpreadImages {
  QImage fitBuffer;           // view-sized
  QImage maxZoomImage;        // the spread canvas at the maximum zoom factor
  QImage clickZoomWindow;     // view-sized
  QImage stepZoomWindow;      // view-sized
  QSize maxZoomSize;          // the maximum-zoom image's size
  bool fitDone = false;       // the fit buffer holds the complete fit image
  bool maxZoomReady = false;  // the maximum-zoom image is complete
  CacheFile fitCache;
  CacheFile maxZoomCache;

  // Frees the four buffers and clears the two done marks; the cache files stay known, so
  // that the next render takes the images from them.
  void Release();
  // The bytes the four buffers hold.
  std::size_t MemoryBytes() const;
};

// The two pages of a spread: left, right.
using SpreadPages = std::span<PageSlot, 2>;

// What the renderers need beyond the spread's images and pages.
struct SpreadContext {
  const PageDataSource& source;  // the document's pages
  std::mutex& pdfLock;           // held around every call into a PDF engine
  ViewGeometry view{};
  const std::atomic<std::int32_t>* cancel = nullptr;  // non-zero: stop at the next test
  std::atomic<std::int32_t>* state = nullptr;  // receives 3 once the maximum-zoom pages are drawn
  std::function<bool()> isCurrentSpread{};     // none: the spread is the current one
  // Makes the buffer the view's display buffer and shows it; may be called on a worker.
  std::function<void(const QImage&)> display{};
  // Writes the image's cache file and, when it holds the image, marks it present.
  std::function<void(SpreadImages&, SpreadImageKind)> writeCache{};
  // Run wherever the cancel field is tested (between steps and pages, no lock held): a
  // worker may wait there while the main thread uses the spread.
  std::function<void()> safePoint{};
  // Hands a task to another thread that is idle now; false when none is (the caller then
  // does the work itself). The fit image draws its right page so, beside the left one.
  std::function<bool(std::function<void()>)> runAside{};
};

// The buffer makers. Each makes its buffer, filled with the background, unless one of the
// wanted size exists. From cache: draws the cache file into it; when that fails, clears the
// file's mark, leaves the buffer to the background and answers false. The maximum-zoom
// image drawn from a cache file takes the file's size, else the spread canvas of the two
// maximum-zoom layouts.
bool CreateFitBuffer(SpreadImages& images, const ViewGeometry& view, bool fromCache);
bool CreateMaxZoomBuffer(SpreadImages& images, SpreadPages pages, const ViewGeometry& view,
                         bool fromCache);
void CreateClickZoomWindowBuffer(SpreadImages& images, const ViewGeometry& view);
void CreateStepZoomWindowBuffer(SpreadImages& images, const ViewGeometry& view);

// The page renderers; each opens the page first when it is not opened.
// The whole page at its fitted size, unless it was rendered at fit size already (then null).
DibImage RenderPageAtCurrentZoom(PageSlot& page, const SpreadContext& context);
// The whole page at the maximum zoom, unless rendered already (then null).
DibImage RenderPageAtMaxZoom(PageSlot& page, const SpreadContext& context);
// The visible part of the page's zoomed layout of `use` at the zoom; rendered again only
// when the region mark was cleared or the visible part moved. The image stays with the
// layout.
const DibImage& RenderPageRegion(PageSlot& page, ZoomUse use, float zoom,
                                 const SpreadContext& context);

// The fit image, shown page by page when `show` and the spread is the current one; when it
// is already complete, only shown (when showIfDone). Writes its cache file. False only when
// cancelled.
bool RenderSpreadCurrentZoom(SpreadImages& images, SpreadPages pages, const SpreadContext& context,
                             bool show, bool showIfDone);
// The maximum-zoom image, from its cache file or from the pages; writes its cache file.
// False only when cancelled.
bool RenderSpreadMaxZoom(SpreadImages& images, SpreadPages pages, const SpreadContext& context);

// Where a zoomed window looks into the zoomed spread.
struct ZoomWindowPlace {
  bool useStoredOffset = false;  // take storedOffset, else keep clickPoint in place
  QPoint storedOffset;
  QPoint clickPoint;
};

// The click-zoom window: a view-sized part of the maximum-zoom image when it is ready, else
// rendered from the visible parts of the pages. The step-zoom window: always from the
// pages, at the step zoom factor. Shown when `show`. Both answer the position used.
QPoint ComposeClickZoomView(SpreadImages& images, SpreadPages pages, const SpreadContext& context,
                            const ZoomWindowPlace& place, bool show);
QPoint ComposeStepZoomView(SpreadImages& images, SpreadPages pages, const SpreadContext& context,
                           const ZoomWindowPlace& place, bool show);

}  // namespace pagrin
