#include "reader/pages/spread_images.h"

#include <QPainter>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>

#include "common/pack_format.h"
#include "platform/jpeg/jpeg_files.h"
#include "reader/render/image_memory.h"

namespace pagrin {
namespace {

// View-sized buffers are shown as they are; the large maximum-zoom image keeps three bytes
// a pixel.
constexpr QImage::Format kViewBufferFormat = QImage::Format_RGB32;
constexpr QImage::Format kMaxZoomFormat = QImage::Format_RGB888;

int Trunc(double value) {
  if (!(value == value)) return 0;
  if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

bool Cancelled(const SpreadContext& context) {
  if (context.safePoint) context.safePoint();
  return context.cancel != nullptr && context.cancel->load() != 0;
}

bool IsCurrent(const SpreadContext& context) {
  return !context.isCurrentSpread || context.isCurrentSpread();
}

void Display(const SpreadContext& context, const QImage& buffer) {
  if (context.display) context.display(buffer);
}

// Makes `buffer` of the size, filled with the background, unless it has that size.
void MakeBuffer(QImage& buffer, const QSize& size, QImage::Format format,
                const QColor& background) {
  if (!buffer.isNull() && buffer.size() == size) return;
  buffer = AllocateImage(size.width(), size.height(), format);
  if (!buffer.isNull()) buffer.fill(background);
}

// Draws the cache file into the buffer; false when it cannot be drawn.
bool DrawCacheFile(const CacheFile& file, QImage& buffer) {
  if (buffer.isNull()) return false;
  QPainter painter(&buffer);
  return jpeg::DrawJPGFileToDC(file.path, painter);
}

void DrawImage(QImage& buffer, const DibImage& image, const QPoint& at) {
  if (buffer.isNull() || image.isNull()) return;
  QPainter painter(&buffer);
  DibImage::DrawAt(image, painter, at);
}

PageSlot& Left(SpreadPages pages) { return pages[0]; }
PageSlot& Right(SpreadPages pages) { return pages[1]; }

bool LaidOutAt(PageSlot& page, ZoomUse use, float zoom) {
  const ZoomedView& view = page.Zoomed(use);
  return view.layout.laidOut && view.zoom == zoom;
}

void OpenWhenNeeded(PageSlot& page, const SpreadContext& context) {
  if (!page.opened) page.Open(context.source, context.pdfLock);
}

// Lays out both pages at the zoom unless the left one is laid out at it; the layouts need
// the page sizes, so the pages are opened first.
void LayOutBothWhenNeeded(SpreadPages pages, ZoomUse use, float zoom,
                          const SpreadContext& context) {
  if (LaidOutAt(Left(pages), use, zoom)) return;
  for (PageSlot& page : pages) {
    OpenWhenNeeded(page, context);
    page.LayOutZoomed(use, zoom, context.view.Metrics());
  }
}

// Places the two pages' zoomed layouts of `use` for the window and draws their visible
// parts into the buffer; answers the scroll position used.
QPoint DrawVisibleParts(QImage& buffer, SpreadPages pages, ZoomUse use, float zoom,
                        const ZoomWindowPlace& place, const SpreadContext& context) {
  LayOutBothWhenNeeded(pages, use, zoom, context);
  ZoomPosition position;
  position.centreX = place.clickPoint.x();
  position.centreY = place.clickPoint.y();
  position.scrollX = place.storedOffset.x();
  position.scrollY = place.storedOffset.y();
  const bool rowsFromTop = Left(pages).pageType != kxw::kDjvuInPack;
  LocateVisibleParts(Left(pages).Zoomed(use).layout, Right(pages).Zoomed(use).layout, zoom,
                     !place.useStoredOffset, position, rowsFromTop, context.view.Metrics());
  for (PageSlot& page : pages) {
    const DibImage& region = RenderPageRegion(page, use, zoom, context);
    const ZoomedPage& layout = page.Zoomed(use).layout;
    DrawImage(buffer, region, QPoint(layout.screenX, layout.screenY));
  }
  return {position.scrollX, position.scrollY};
}

}  // namespace

void SpreadImages::Release() {
  fitBuffer = QImage();
  maxZoomImage = QImage();
  clickZoomWindow = QImage();
  stepZoomWindow = QImage();
  maxZoomSize = QSize();
  fitDone = false;
  maxZoomReady = false;
}

std::size_t SpreadImages::MemoryBytes() const {
  std::size_t bytes = 0;
  for (const QImage* image : {&fitBuffer, &maxZoomImage, &clickZoomWindow, &stepZoomWindow}) {
    bytes += static_cast<std::size_t>(image->sizeInBytes());
  }
  return bytes;
}

bool CreateFitBuffer(SpreadImages& images, const ViewGeometry& view, bool fromCache) {
  MakeBuffer(images.fitBuffer, view.ViewSize(), kViewBufferFormat, view.background);
  if (fromCache && !DrawCacheFile(images.fitCache, images.fitBuffer)) {
    images.fitCache.present = false;
    if (!images.fitBuffer.isNull()) images.fitBuffer.fill(view.background);
    return false;
  }
  return true;
}

bool CreateMaxZoomBuffer(SpreadImages& images, SpreadPages pages, const ViewGeometry& view,
                         bool fromCache) {
  QSize size;
  int width = 0;
  int height = 0;
  if (fromCache && jpeg::ReadJPGFileInfo(images.maxZoomCache.path, width, height)) {
    // The file holds the image at the size it was written from.
    size = QSize(width, height);
  } else {
    const CanvasSize canvas = SpreadCanvasSize(Left(pages).Zoomed(ZoomUse::kMaxZoom).layout,
                                               Right(pages).Zoomed(ZoomUse::kMaxZoom).layout,
                                               view.maxZoomFactor, view.Metrics());
    size = QSize(canvas.width, canvas.height);
  }
  MakeBuffer(images.maxZoomImage, size, kMaxZoomFormat, view.background);
  images.maxZoomSize = images.maxZoomImage.size();
  if (fromCache && !DrawCacheFile(images.maxZoomCache, images.maxZoomImage)) {
    images.maxZoomCache.present = false;
    // Dropped, so that the pages are drawn into a buffer of the spread canvas' size.
    images.maxZoomImage = QImage();
    images.maxZoomSize = QSize();
    return false;
  }
  return true;
}

void CreateClickZoomWindowBuffer(SpreadImages& images, const ViewGeometry& view) {
  MakeBuffer(images.clickZoomWindow, view.ViewSize(), kViewBufferFormat, view.background);
}

void CreateStepZoomWindowBuffer(SpreadImages& images, const ViewGeometry& view) {
  MakeBuffer(images.stepZoomWindow, view.ViewSize(), kViewBufferFormat, view.background);
}

DibImage RenderPageAtCurrentZoom(PageSlot& page, const SpreadContext& context) {
  OpenWhenNeeded(page, context);
  if (page.renderedAtFit) return {};
  if (!page.fit.laidOut) page.LayOutFit(context.view.Metrics());
  const QSize size(page.fit.fitWidth, page.fit.fitHeight);
  PageImage rendered = page.Render(QRect(QPoint(0, 0), size), size);
  page.renderedAtFit = true;
  return std::move(rendered.image);
}

DibImage RenderPageAtMaxZoom(PageSlot& page, const SpreadContext& context) {
  OpenWhenNeeded(page, context);
  if (page.renderedAtMaxZoom) return {};
  const float zoom = context.view.maxZoomFactor;
  if (!LaidOutAt(page, ZoomUse::kMaxZoom, zoom)) {
    page.LayOutZoomed(ZoomUse::kMaxZoom, zoom, context.view.Metrics());
  }
  const ZoomedPage& layout = page.Zoomed(ZoomUse::kMaxZoom).layout;
  const QSize size(layout.width, layout.height);
  PageImage rendered = page.Render(QRect(QPoint(0, 0), size), size);
  page.renderedAtMaxZoom = true;
  return std::move(rendered.image);
}

const DibImage& RenderPageRegion(PageSlot& page, ZoomUse use, float zoom,
                                 const SpreadContext& context) {
  OpenWhenNeeded(page, context);
  if (!LaidOutAt(page, use, zoom)) page.LayOutZoomed(use, zoom, context.view.Metrics());
  ZoomedView& view = page.Zoomed(use);
  const ZoomedPage& layout = view.layout;
  const QRect visible(layout.visibleLeft, layout.visibleTop,
                      layout.visibleRight - layout.visibleLeft,
                      layout.visibleBottom - layout.visibleTop);
  if (!view.regionRendered || view.regionRect != visible) {
    view.region = page.Render(visible, QSize(layout.width, layout.height)).image;
    view.regionRect = visible;
    view.regionRendered = true;
  }
  return view.region;
}

namespace {

// The right page's fit image, rendered by a task on another thread while the caller draws
// the left page. Whoever comes first takes the work: the task, or the caller once the left
// page is drawn (the task then does nothing). The caller ends with Take or the destructor,
// both of which wait for a task that has begun, so the page and the context outlive it.
class AsidePage {
 public:
  AsidePage(PageSlot& page, const SpreadContext& context) : page_(page), context_(context) {
    auto shared = state_;
    if (!context.runAside([shared, &page, &context] { Render(*shared, page, context); })) {
      state_->taken = true;
      state_->mine = true;
    }
  }
  // A run that ends early (cancelled) leaves the work to nobody, or waits for the task's.
  ~AsidePage() {
    std::unique_lock lock(state_->mutex);
    if (!state_->taken) state_->taken = state_->mine = true;
    if (!state_->mine) state_->ended.wait(lock, [&] { return state_->done; });
  }
  AsidePage(const AsidePage&) = delete;
  AsidePage& operator=(const AsidePage&) = delete;

  // The page's image (once): the task's, once it has ended, or rendered here when it has
  // not begun.
  DibImage Take() {
    bool here = false;
    {
      std::unique_lock lock(state_->mutex);
      if (!state_->taken) state_->taken = state_->mine = true;
      here = state_->mine;
      if (!here) state_->ended.wait(lock, [&] { return state_->done; });
    }
    if (here) return RenderPageAtCurrentZoom(page_, context_);
    if (state_->error) std::rethrow_exception(state_->error);
    return std::move(state_->image);
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable ended;
    bool taken = false;  // the work has an owner
    bool mine = false;   // the caller's
    bool done = false;   // the task's work has ended
    DibImage image;
    std::exception_ptr error;
  };
  static void Render(State& state, PageSlot& page, const SpreadContext& context) {
    {
      std::lock_guard lock(state.mutex);
      if (state.taken) return;
      state.taken = true;
    }
    try {
      state.image = RenderPageAtCurrentZoom(page, context);
    } catch (...) {
      state.error = std::current_exception();
    }
    {
      std::lock_guard lock(state.mutex);
      state.done = true;
    }
    state.ended.notify_all();
  }

  PageSlot& page_;
  const SpreadContext& context_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

bool RenderSpreadCurrentZoom(SpreadImages& images, SpreadPages pages, const SpreadContext& context,
                             bool show, bool showIfDone) {
  if (images.fitDone) {
    if (showIfDone) Display(context, images.fitBuffer);
    return true;
  }
  if (images.fitCache.present && CreateFitBuffer(images, context.view, true)) {
    if (show) Display(context, images.fitBuffer);
    images.fitDone = true;
    return true;
  }
  if (Cancelled(context)) return false;

  CreateFitBuffer(images, context.view, false);
  const auto drawPage = [&](PageSlot& page, const DibImage& image) {
    DrawImage(images.fitBuffer, image, QPoint(page.fit.fitX, page.fit.fitY));
    if (show && IsCurrent(context)) Display(context, images.fitBuffer);
  };
  if (context.runAside && Right(pages).opened && !Left(pages).renderedAtFit &&
      !Right(pages).renderedAtFit) {
    // Both pages to render: the right one beside the left, on another thread when one is
    // idle. No safe point comes until both are drawn: whoever holds the spread at a safe
    // point owns both pages, so no task may be drawing one of them then.
    AsidePage aside(Right(pages), context);
    drawPage(Left(pages), RenderPageAtCurrentZoom(Left(pages), context));
    drawPage(Right(pages), aside.Take());
    if (Cancelled(context)) return false;
  } else {
    for (PageSlot& page : pages) {
      drawPage(page, RenderPageAtCurrentZoom(page, context));
      if (Cancelled(context)) return false;
    }
  }
  if (context.writeCache) context.writeCache(images, SpreadImageKind::kFit);
  if (Cancelled(context)) return false;
  images.fitDone = true;
  return true;
}

bool RenderSpreadMaxZoom(SpreadImages& images, SpreadPages pages, const SpreadContext& context) {
  if (images.maxZoomReady) return true;
  if (Cancelled(context)) return false;
  if (images.maxZoomCache.present) {
    if (CreateMaxZoomBuffer(images, pages, context.view, true)) images.maxZoomReady = true;
    return true;
  }

  const float zoom = context.view.maxZoomFactor;
  LayOutBothWhenNeeded(pages, ZoomUse::kMaxZoom, zoom, context);
  CreateMaxZoomBuffer(images, pages, context.view, false);
  const ZoomedPage& left = Left(pages).Zoomed(ZoomUse::kMaxZoom).layout;
  const ZoomedPage& right = Right(pages).Zoomed(ZoomUse::kMaxZoom).layout;
  const QPoint places[2] = {
      {left.leftMargin, left.topMargin},
      {Trunc(context.view.pageGap * zoom + left.canvasWidth + right.leftMargin), right.topMargin}};
  for (int i = 0; i < 2; ++i) {
    const DibImage image = RenderPageAtMaxZoom(pages[i], context);
    DrawImage(images.maxZoomImage, image, places[i]);
    if (Cancelled(context)) return false;
  }
  if (context.state != nullptr) context.state->store(3);
  if (context.writeCache) context.writeCache(images, SpreadImageKind::kMaxZoom);
  images.maxZoomReady = true;
  return true;
}

QPoint ComposeClickZoomView(SpreadImages& images, SpreadPages pages, const SpreadContext& context,
                            const ZoomWindowPlace& place, bool show) {
  CreateClickZoomWindowBuffer(images, context.view);
  QImage& window = images.clickZoomWindow;
  if (!window.isNull()) window.fill(context.view.background);
  const float zoom = context.view.maxZoomFactor;
  QPoint position;
  if (images.maxZoomReady && !images.maxZoomImage.isNull()) {
    const QPoint clicked = place.clickPoint;
    position = place.useStoredOffset ? place.storedOffset
                                     : QPoint(Trunc(clicked.x() * zoom - clicked.x()),
                                              Trunc(clicked.y() * zoom - clicked.y()));
    const QRect source =
        QRect(position, context.view.ViewSize()).intersected(images.maxZoomImage.rect());
    if (!window.isNull() && !source.isEmpty()) {
      QPainter painter(&window);
      painter.drawImage(source.topLeft() - position, images.maxZoomImage, source);
    }
  } else {
    position = DrawVisibleParts(window, pages, ZoomUse::kMaxZoom, zoom, place, context);
  }
  if (show) Display(context, window);
  return position;
}

QPoint ComposeStepZoomView(SpreadImages& images, SpreadPages pages, const SpreadContext& context,
                           const ZoomWindowPlace& place, bool show) {
  CreateStepZoomWindowBuffer(images, context.view);
  QImage& window = images.stepZoomWindow;
  if (!window.isNull()) window.fill(context.view.background);
  const QPoint position = DrawVisibleParts(window, pages, ZoomUse::kStepZoom,
                                           context.view.stepZoomFactor, place, context);
  if (show) Display(context, window);
  return position;
}

}  // namespace pagrin
