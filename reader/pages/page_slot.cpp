#include "reader/pages/page_slot.h"

#include "common/pack_format.h"
#include "platform/pdf2/quillrend.h"
#include "reader/pages/djvu_page.h"

namespace pagrin {

PageSlot::PageSlot() = default;

PageSlot::~PageSlot() { Release(); }

PageOutcome PageSlot::Open(const PageDataSource& source, std::mutex& pdfLock) {
  pdfLock_ = &pdfLock;
  switch (pageType) {
    case kxw::kDjvuInPack: openOutcome_ = OpenDjVuPage(source); break;
    case kxw::kPdfFiles: openOutcome_ = OpenPdfPage(source); break;
    case kxw::kJpegFiles: openOutcome_ = OpenJpegPage(source); break;
    case kxw::kPdfFilesSecondRenderer: openOutcome_ = OpenQuillrendPage(source); break;
    default: openOutcome_ = PageOutcome::kNoPageSource; break;
  }
  opened = true;
  return openOutcome_;
}

PageImage PageSlot::Render(const QRect& visible, const QSize& full) {
  switch (pageType) {
    case kxw::kDjvuInPack: return RenderDjVuPage(visible, full);
    case kxw::kPdfFiles: return RenderPdfPage(visible, full);
    case kxw::kJpegFiles: return RenderJpegPage(visible, full);
    case kxw::kPdfFilesSecondRenderer: return RenderQuillrendPage(visible, full);
    default: return {DibImage(), PageOutcome::kNoPageSource};
  }
}

std::optional<PageSourceData> PageSlot::ReadData(const PageDataSource& source) {
  if (pageIndex < 0) return std::nullopt;
  std::optional<PageSourceData> data = source.ReadPageData(pageIndex);
  if (!data || data->bytes.empty()) return std::nullopt;
  tone = data->tone;
  return data;
}

PageImage PageSlot::WhitePage(const QRect& visible) const {
  return {DibImage::Blank(visible.width(), visible.height(), ToneSettings{}), openOutcome_};
}

void PageSlot::LayOutFit(const ViewMetrics& view) {
  fit.side = side;
  fit.pageWidth = pageWidth;
  fit.pageHeight = pageHeight;
  pagrin::LayOutFit(fit, view);
}

void PageSlot::LayOutZoomed(ZoomUse use, float zoom, const ViewMetrics& view) {
  if (!fit.laidOut) LayOutFit(view);
  ZoomedView& zoomedView = Zoomed(use);
  zoomedView.layout = ZoomedPage{};
  pagrin::LayOutZoomed(fit, zoomedView.layout, zoom, view);
  zoomedView.zoom = zoom;
  zoomedView.regionRendered = false;
  zoomedView.region = DibImage();
}

void PageSlot::Release() {
  djvuPage_.reset();
  if (pdfRenderer_ || quillrend_) {
    // A PDF engine object goes under the lock: poppler's shared state must not change
    // while another slot opens or renders a page.
    std::lock_guard lock(*pdfLock_);
    pdfRenderer_.reset();
    quillrend_.reset();
  }
  jpegPath_.clear();
  openOutcome_ = PageOutcome::kOk;
  tone = ToneSettings{};
  pageWidth = pageHeight = 0.0;
  opened = false;
  fit = PageLayout{};
  renderedAtFit = renderedAtMaxZoom = false;
  for (ZoomedView& view : zoomed) view = ZoomedView{};
}

}  // namespace pagrin
