// One page of a two-page spread: its page source (the decoded page, opened once from the
// document's data by the source of the pack's page type, page_source.h), which draws any part
// of the page at any scale, and the page's layouts and rendered images.
//
// A page of a type without a source opens, shows nothing and leaves its place to the
// spread's background. A damaged or cut-off page never ends the program: its source answers
// kUndecodable, and the slot then gives a blank page.
#pragma once

#include <QRect>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "reader/pages/page_data_source.h"
#include "reader/pages/page_source.h"
#include "reader/render/dib_image.h"
#include "reader/render/spread_layout.h"
#include "reader/render/tone.h"

namespace pagrin {

// The two zoomed uses of a page.
enum class ZoomUse { kMaxZoom = 0, kStepZoom = 1 };

// A zoomed layout of the page with the image of its visible part.
struct ZoomedView {
  ZoomedPage layout;
  float zoom = 0.0f;            // the zoom factor the layout was made for
  bool regionRendered = false;  // `region` shows the layout's visible rectangle
  QRect regionRect;             // the visible rectangle `region` was rendered for
  DibImage region;
};

class PageSlot {
 public:
  PageSlot();
  ~PageSlot();
  PageSlot(const PageSlot&) = delete;
  PageSlot& operator=(const PageSlot&) = delete;

  // Filled by the document.
  std::int32_t pageIndex = -100;  // -100: not filled; -1: no page (odd last spread)
  std::int32_t pageType = 0;      // the pack's page type
  std::int32_t side = 0;          // 0 left, 1 right
  // The spread's cancel field: a long render (a JPEG page's decoding) asked to stop gives a
  // blank page at once. None: renders run to their end.
  const std::atomic<std::int32_t>* cancel = nullptr;
  // The page's drawing took more than kPageDrawingBound once: from then on it is a white
  // page at once, at every size, for as long as the document is open (a release keeps it).
  std::atomic<bool> givenUp{false};

  // Written by the opener.
  ToneSettings tone;        // from the page's data
  double pageWidth = 0.0;   // DjVu and JPEG pages in pixels, PDF pages in points; 0 until
  double pageHeight = 0.0;  // an opener succeeded
  bool opened = false;      // the opener has run, whatever its outcome

  // Layouts and marks of the spread images.
  PageLayout fit;
  bool renderedAtFit = false;
  bool renderedAtMaxZoom = false;
  ZoomedView zoomed[2];  // indexed by ZoomUse
  ZoomedView& Zoomed(ZoomUse use) { return zoomed[static_cast<int>(use)]; }

  // Opens the page with the source of its type and marks it opened. `pdfLock` guards every
  // call into a PDF engine from now on, this slot's renders and release included.
  PageOutcome Open(const PageDataSource& source, std::mutex& pdfLock);

  // The rectangle `visible` of the page scaled to `full` pixels, as an image of the
  // rectangle's size. For DjVu pages (type 121) the rectangle's vertical edges count from
  // the page's bottom edge, for all other types from its top. A page whose opener failed
  // gives a blank image (with the opener's outcome), a page given up a white one
  // (kGivenUp); a type without a page source none. Not before Open.
  PageImage Render(const QRect& visible, const QSize& full);

  // The fitted layout from the page size (LayOutFit of the render layouts).
  void LayOutFit(const ViewMetrics& view);
  // The zoomed layout of `use` for the factor, fitting the page first when needed; forgets
  // the region rendered for the old layout.
  void LayOutZoomed(ZoomUse use, float zoom, const ViewMetrics& view);

  // Frees the decoded page and every image, and clears the layouts and marks; the page
  // index, type, side and given-up mark stay. Ready to be opened again.
  void Release();

 private:
  // Reads the page's data (the tone is taken from it) and opens the source on it.
  PageOutcome OpenSource(const PageDataSource& source);

  std::unique_ptr<PageSource> source_;  // none: not opened, or a type without a source
  PageOutcome openOutcome_ = PageOutcome::kOk;
};

}  // namespace pagrin
