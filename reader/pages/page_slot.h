// One page of a two-page spread: its page source (the decoded page, opened once from the
// document's data by the opener of the pack's page type) with its renderer, which draws any
// part of the page at any scale, and the page's layouts and rendered images.
//
//   type | page data                    | decoded by                 | PDF lock
//   121  | DjVu data inside the pack    | DjVuLibre                  | no
//   221  | a PDF page file beside it    | PdfPageRenderer (poppler)  | yes
//   321  | a JPEG page file beside it   | the JPEG helpers           | no
//   421  | a PDF page file beside it    | Cquillrend                 | yes
//
// Other types (521, 621, ...) have no page source: such a page opens, shows nothing and
// leaves its place to the spread's background. Every open, render and destruction of a PDF
// engine object holds the PDF lock that the slot was opened with (the one lock of all PDF
// engines of the process). A damaged or cut-off page never ends the program: its opener or
// renderer answers kUndecodable, and a renderer then gives a blank page.
#pragma once

#include <QRect>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "reader/pages/page_data_source.h"
#include "reader/render/dib_image.h"
#include "reader/render/pdf_page_renderer.h"
#include "reader/render/spread_layout.h"
#include "reader/render/tone.h"

namespace pdf2 {
class Cquillrend;
}

namespace pagrin {

class DjVuPage;

enum class PageOutcome {
  kOk,
  kNotAvailable,  // no data for the page: not downloaded, no page file, no page at all
  kUndecodable,   // the data cannot be decoded: damaged, cut off or of another format
  kNoPageSource,  // a page type that shows nothing
};

struct PageImage {
  DibImage image;  // null when there is nothing to draw
  PageOutcome outcome = PageOutcome::kOk;
};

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

  // Opens the page with the opener of its type and marks it opened. `pdfLock` guards every
  // call into a PDF engine from now on, this slot's renders and release included.
  PageOutcome Open(const PageDataSource& source, std::mutex& pdfLock);

  // The rectangle `visible` of the page scaled to `full` pixels, as an image of the
  // rectangle's size. For DjVu pages (type 121) the rectangle's vertical edges count from
  // the page's bottom edge, for all other types from its top. A page whose opener failed
  // gives a blank image (with the opener's outcome); a type without a page source none.
  PageImage Render(const QRect& visible, const QSize& full);

  // The fitted layout from the page size (LayOutFit of the render layouts).
  void LayOutFit(const ViewMetrics& view);
  // The zoomed layout of `use` for the factor, fitting the page first when needed; forgets
  // the region rendered for the old layout.
  void LayOutZoomed(ZoomUse use, float zoom, const ViewMetrics& view);

  // Frees the decoded page and every image, and clears the layouts and marks; the page
  // index, type and side stay. Ready to be opened again.
  void Release();

 private:
  PageOutcome OpenDjVuPage(const PageDataSource& source);
  PageOutcome OpenPdfPage(const PageDataSource& source);
  PageOutcome OpenJpegPage(const PageDataSource& source);
  PageOutcome OpenQuillrendPage(const PageDataSource& source);
  PageImage RenderDjVuPage(const QRect& visible, const QSize& full);
  PageImage RenderPdfPage(const QRect& visible, const QSize& full);
  PageImage RenderJpegPage(const QRect& visible, const QSize& full);
  PageImage RenderQuillrendPage(const QRect& visible, const QSize& full);

  // The page's data, read for the opener; the tone is taken from it.
  std::optional<PageSourceData> ReadData(const PageDataSource& source);
  // A white page of the rectangle's size with the outcome of the opener.
  PageImage WhitePage(const QRect& visible) const;

  std::shared_ptr<DjVuPage> djvuPage_;
  std::unique_ptr<PdfPageRenderer> pdfRenderer_;
  std::string jpegPath_;
  std::unique_ptr<pdf2::Cquillrend> quillrend_;
  std::mutex* pdfLock_ = nullptr;
  PageOutcome openOutcome_ = PageOutcome::kOk;
};

}  // namespace pagrin
