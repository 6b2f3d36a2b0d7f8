// One interface for the decoded page of every page type, with a factory keyed on the pack's
// page type; PageSlot holds one source and knows no format.
//
//   type | page data                    | source decodes it with     | PDF lock
//   121  | DjVu data inside the pack    | DjVuLibre                  | no
//   221  | a PDF page file beside it    | PdfPageRenderer (poppler)* | yes
//   321  | a JPEG page file beside it   | the JPEG helpers           | no
//   421  | a PDF page file beside it    | Cquillrend*                | yes
//
// * in the PDF drawing program of the calling thread (reader/render/pdf_draw_process.h).
//
// Other types (521, 621, ...) have no source: the factory answers none.
//
// Threads: a source is used by one thread at a time (its spread's worker, or the view with
// the spread held). Lock rule: a source of a PDF engine is made with the one PDF lock of the
// process and holds it around every call into its engine, its destruction included; the
// other sources take no global lock. A damaged or cut-off page never ends the program: Open
// or Render answers kUndecodable.
#pragma once

#include <QRect>
#include <QSize>
#include <QSizeF>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "reader/pages/page_data_source.h"
#include "reader/render/dib_image.h"
#include "reader/render/tone.h"

namespace pagrin {

enum class PageOutcome {
  kOk,
  kNotAvailable,  // no data for the page: not downloaded, no page file, no page at all
  kUndecodable,   // the data cannot be decoded: damaged, cut off or of another format
  kNoPageSource,  // a page type that shows nothing
  kGivenUp,       // its drawing passed kPageDrawingBound or kPageDrawingMemory: a white page shown
};

// The most processor time and resident memory the drawing of one PDF page may take: far
// above any real page (a full page of the service's issues draws in a fraction of a second,
// the largest image the reader asks for takes kImageBudgetBytes twice), so that a page made
// to draw for hours or to take gigabytes is given up, and frees its thread, its core, the
// PDF lock and its memory.
inline constexpr std::chrono::milliseconds kPageDrawingBound{2500};
inline constexpr std::int64_t kPageDrawingMemory = std::int64_t{1280} << 20;

struct PageImage {
  DibImage image;  // null when there is nothing to draw
  PageOutcome outcome = PageOutcome::kOk;
};

// What one render asks of a source.
struct PageRenderRequest {
  // The rectangle `visible` of the page scaled to `full` pixels. For DjVu pages the
  // rectangle's vertical edges count from the page's bottom edge, for all others from its top.
  QRect visible;
  QSize full;
  ToneSettings tone;  // the page's tone, for the sources that take it
  // The spread's cancel field: a long render asked to stop gives a blank page at once.
  const std::atomic<std::int32_t>* cancel = nullptr;
};

class PageSource {
 public:
  virtual ~PageSource() = default;

  // Decodes the page from its data (the bytes for pages inside the pack, the page file's
  // path for the others): kOk, kNotAvailable (no page file) or kUndecodable.
  virtual PageOutcome Open(const PageSourceData& data) = 0;

  // The opened page's size: DjVu and JPEG pages in pixels, PDF pages in points; 0 x 0 for
  // a page file without pages.
  virtual QSizeF Size() const = 0;

  // The asked part of the opened page, as an image of the rectangle's size; a blank page
  // when it cannot be drawn. Only after Open answered kOk.
  virtual PageImage Render(const PageRenderRequest& request) = 0;

  // True when the page shows through the pack's tone, its blank paper included.
  virtual bool TakesPageTone() const { return false; }
};

// The source for pages of `pageType`; none for a type that shows nothing. `pdfLock` is the
// PDF lock that the sources of PDF engines hold.
std::unique_ptr<PageSource> MakePageSource(std::int32_t pageType, std::mutex& pdfLock);

}  // namespace pagrin
