#include "reader/pages/spread_images.h"

#include <QPainter>
#include <limits>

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
  for (PageSlot& page : pages) {
    const DibImage image = RenderPageAtCurrentZoom(page, context);
    DrawImage(images.fitBuffer, image, QPoint(page.fit.fitX, page.fit.fitY));
    if (show && IsCurrent(context)) Display(context, images.fitBuffer);
    if (Cancelled(context)) return false;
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
