// The page sources of PDF page files: poppler through PdfPageRenderer (type 221) and the
// second renderer Cquillrend (type 421). Every call into either engine holds the PDF lock.
#include "platform/pdf2/quillrend.h"
#include "reader/pages/page_slot.h"

namespace pagrin {

PageOutcome PageSlot::OpenPdfPage(const PageDataSource& source) {
  std::optional<PageSourceData> data = ReadData(source);
  if (!data) return PageOutcome::kNotAvailable;
  const std::string path = PagePathOf(*data);
  if (!PageFileExists(path)) return PageOutcome::kNotAvailable;
  std::lock_guard lock(*pdfLock_);
  auto renderer = std::make_unique<PdfPageRenderer>();
  if (!renderer->Open(path, "", "")) return PageOutcome::kUndecodable;
  // Only the first page of a page file is shown; a file without pages keeps size 0.
  if (renderer->PageCount() >= 1) {
    pageWidth = renderer->PageWidth(1);
    pageHeight = renderer->PageHeight(1);
  }
  pdfRenderer_ = std::move(renderer);
  return PageOutcome::kOk;
}

PageImage PageSlot::RenderPdfPage(const QRect& visible, const QSize& full) {
  if (!pdfRenderer_) return WhitePage(visible);
  std::lock_guard lock(*pdfLock_);
  // Draws only the visible slice, at the exact scale; white when the page cannot be drawn.
  return {pdfRenderer_->RenderArea(1, full.width(), full.height(), visible), PageOutcome::kOk};
}

PageOutcome PageSlot::OpenQuillrendPage(const PageDataSource& source) {
  std::optional<PageSourceData> data = ReadData(source);
  if (!data) return PageOutcome::kNotAvailable;
  const std::string path = PagePathOf(*data);
  if (!PageFileExists(path)) return PageOutcome::kNotAvailable;
  std::lock_guard lock(*pdfLock_);
  auto renderer = std::make_unique<pdf2::Cquillrend>();
  if (!renderer->load(path, true)) return PageOutcome::kUndecodable;
  if (renderer->pageCount() > 0) {
    double height = 0.0;
    double width = 0.0;
    renderer->pageSize(1, height, width);
    pageWidth = width;
    pageHeight = height;
  }
  quillrend_ = std::move(renderer);
  return PageOutcome::kOk;
}

PageImage PageSlot::RenderQuillrendPage(const QRect& visible, const QSize& full) {
  if (!quillrend_) return WhitePage(visible);
  QImage whole;
  {
    std::lock_guard lock(*pdfLock_);
    double height = 0.0;
    double width = 0.0;
    quillrend_->pageSize(1, height, width);
    if (width > 0.0 && height > 0.0) {
      // The whole page at the larger of the two scales, then reduced to the full size.
      const double scale = std::max(full.width() / width, full.height() / height);
      whole = quillrend_->renderBitmap(1, scale * 100.0);
    }
  }
  if (whole.isNull()) return WhitePage(visible);
  DibImage page(std::move(whole));
  if (page.width() != full.width() || page.height() != full.height()) {
    page = DibImage::Scaled(page, full.width(), full.height());
  }
  if (visible == QRect(QPoint(0, 0), full)) return {std::move(page), PageOutcome::kOk};
  return {DibImage::Cropped(page, visible), PageOutcome::kOk};
}

}  // namespace pagrin
