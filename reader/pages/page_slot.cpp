/*
 * Opens, renders, lays out and releases one page of a spread. Open makes the source for pageType
 * and reads the data through OpenSource, keeping the outcome so that Render can answer a failed
 * open with a blank. The layouts build the zoomed view on the fitted one, and Release drops the
 * source and every layout so that Open can run again.
 */
#include "reader/pages/page_slot.h"

#include "reader/pages/pages_log.h"

namespace pagrin {

PageSlot::PageSlot() = default;

PageSlot::~PageSlot() { Release(); }

PageOutcome PageSlot::Open(const PageDataSource& source, std::mutex& pdfLock) {
  // A new source replaces any earlier one; `opened` is set whatever the outcome.
  source_ = MakePageSource(pageType, pdfLock);
  openOutcome_ = source_ ? OpenSource(source) : PageOutcome::kNoPageSource;
  opened = true;
  if (openOutcome_ == PageOutcome::kUndecodable) {
    qCDebug(lcPages) << "page" << pageIndex << "of type" << pageType << "cannot be opened";
  }
  return openOutcome_;
}

PageOutcome PageSlot::OpenSource(const PageDataSource& source) {
  if (pageIndex < 0) return PageOutcome::kNotAvailable;
  std::optional<PageSourceData> data = source.ReadPageData(pageIndex);
  // Missing data or empty bytes give kNotAvailable before the source is asked.
  if (!data || data->bytes.empty()) return PageOutcome::kNotAvailable;
  // The tone is kept even when the source then fails, so the blank of a failed open can use it.
  tone = data->tone;
  const PageOutcome outcome = source_->Open(*data);
  // Only a successful open writes the size; otherwise it stays as it was, 0 after a Release.
  if (outcome == PageOutcome::kOk) {
    pageWidth = source_->Size().width();
    pageHeight = source_->Size().height();
  }
  return outcome;
}

PageImage PageSlot::Render(const QRect& visible, const QSize& full) {
  if (!source_) return {DibImage(), PageOutcome::kNoPageSource};
  if (openOutcome_ != PageOutcome::kOk) {
    // Sources that take the page tone draw their failed blank in it; others get the plain blank.
    const ToneSettings paper = source_->TakesPageTone() ? tone : ToneSettings{};
    return {DibImage::Blank(visible.width(), visible.height(), paper), openOutcome_};
  }
  // Once given up, the source is never asked again.
  if (givenUp.load()) {
    return {DibImage::Blank(visible.width(), visible.height(), ToneSettings{}),
            PageOutcome::kGivenUp};
  }
  PageImage image = source_->Render({visible, full, tone, cancel});
  // A failure caused by the spread's cancel field is not logged.
  if (image.outcome == PageOutcome::kUndecodable && !(cancel && cancel->load() != 0)) {
    qCDebug(lcPages) << "page" << pageIndex << "of type" << pageType << "cannot be drawn";
  }
  // The mark survives Release, so the page stays white while the document is open.
  if (image.outcome == PageOutcome::kGivenUp) {
    givenUp = true;
    qCDebug(lcPages) << "page" << pageIndex << "of type" << pageType
                     << "given up: its drawing took more than" << kPageDrawingBound.count()
                     << "ms of processor time or" << (kPageDrawingMemory >> 20) << "MiB of memory";
  }
  return image;
}

void PageSlot::LayOutFit(const ViewMetrics& view) {
  fit.side = side;
  fit.pageWidth = pageWidth;
  fit.pageHeight = pageHeight;
  pagrin::LayOutFit(fit, view);
}

void PageSlot::LayOutZoomed(ZoomUse use, float zoom, const ViewMetrics& view) {
  // The zoomed layout is built from the fitted one, which is made first when missing.
  if (!fit.laidOut) LayOutFit(view);
  ZoomedView& zoomedView = Zoomed(use);
  zoomedView.layout = ZoomedPage{};
  pagrin::LayOutZoomed(fit, zoomedView.layout, zoom, view);
  zoomedView.zoom = zoom;
  // The old region was drawn for the previous layout and is dropped.
  zoomedView.regionRendered = false;
  zoomedView.region = DibImage();
}

void PageSlot::Release() {
  // A source of a PDF engine takes the PDF lock to go.
  source_.reset();
  // pageIndex, pageType, side, cancel and givenUp are left as they are.
  openOutcome_ = PageOutcome::kOk;
  tone = ToneSettings{};
  pageWidth = pageHeight = 0.0;
  opened = false;
  fit = PageLayout{};
  renderedAtFit = renderedAtMaxZoom = false;
  for (ZoomedView& view : zoomed) view = ZoomedView{};
}

}  // namespace pagrin
