/*
 * Opens a single-page DjVu file from memory and renders parts of it. Open feeds the bytes to a new
 * document of the calling thread's DjVuContext, waits for the document to decode and then only
 * until the page's size is known, and keeps the context, document and page together until the
 * destructor hands them to Release. Render then waits under renderMutex_ for the full decode. It
 * draws the part that lies inside the page as a colour layer or, failing that, as a gray mask, and
 * pads any part outside the page with white paper.
 */
#include "reader/pages/djvu_page.h"

#include <QList>
#include <cstring>

#include "reader/render/image_memory.h"

namespace pagrin {
namespace {

// A pixel format of DjVuLibre: rows from the top, coordinates from the bottom.
struct Format {
  // No palette is given; row order 1 makes DjVuLibre write the top row first, matching QImage's
  // scanline order.
  explicit Format(ddjvu_format_style_t style) : format(ddjvu_format_create(style, 0, nullptr)) {
    if (format != nullptr) ddjvu_format_set_row_order(format, 1);
  }
  ~Format() {
    if (format != nullptr) ddjvu_format_release(format);
  }
  Format(const Format&) = delete;
  Format& operator=(const Format&) = delete;
  // Null when DjVuLibre cannot create the format; each user checks it before use.
  ddjvu_format_t* format;
};

// The part of the page scaled to `full` as DjVuLibre draws it into `image` (of the part's
// size). False when the page has no such layer.
bool RenderInto(ddjvu_page_t* page, ddjvu_render_mode_t mode, ddjvu_format_style_t style,
                const QRect& part, const QSize& full, QImage& image) {
  // A failed allocation by the caller arrives here as a null image and is answered like a missing
  // layer.
  if (image.isNull()) return false;
  Format format(style);
  if (format.format == nullptr) return false;
  // pageRect is the whole page at the wanted scale and renderRect the piece of that scaled page to
  // draw, so DjVuLibre scales and crops in one call; the stride tells it where each row of `image`
  // starts.
  ddjvu_rect_t pageRect{0, 0, static_cast<unsigned>(full.width()),
                        static_cast<unsigned>(full.height())};
  ddjvu_rect_t renderRect{part.x(), part.y(), static_cast<unsigned>(part.width()),
                          static_cast<unsigned>(part.height())};
  return ddjvu_page_render(page, mode, &pageRect, &renderRect, format.format,
                           static_cast<unsigned long>(image.bytesPerLine()),
                           reinterpret_cast<char*>(image.bits())) != 0;
}

// The gray ramp of an 8-bit page image, mapped through the tone.
QList<QRgb> GrayTable(const ToneSettings& tone) {
  // When the tone changes nothing, entry i stays gray (i,i,i); otherwise it is the tone table's
  // value for i.
  const bool adjust = ToneChangesSomething(tone);
  const ToneTable table = BuildToneTable(tone);
  QList<QRgb> colours;
  colours.reserve(256);
  for (int i = 0; i < 256; ++i) {
    const int gray = adjust ? table[static_cast<std::size_t>(i)] : i;
    colours.append(qRgb(gray, gray, gray));
  }
  return colours;
}

// `image`, which shows `inside` of `part`, placed on white paper of the part's size.
// Rectangles count their vertical edges from the page's bottom.
DibImage OnWhitePaper(const DibImage& image, const QRect& inside, const QRect& part,
                      const ToneSettings& tone) {
  const QImage& from = image.image();
  QImage paper = AllocateImage(part.width(), part.height(), from.format());
  if (paper.isNull()) return {};
  paper.setColorTable(from.colorTable());
  // The indexed image is filled with index 255, which the copied table maps to the tone's white;
  // the 24-bit image gets the tone's value for 255 in every byte, so all three channels match.
  if (from.format() == QImage::Format_Indexed8) {
    paper.fill(255u);
  } else {
    const int white = ToneChangesSomething(tone) ? BuildToneTable(tone)[255] : 255;
    std::memset(paper.bits(), white, static_cast<std::size_t>(paper.sizeInBytes()));
  }
  // Example: full 500x500 and part (-10,-20,100,100) give inside (0,0,90,80), so column = 10 and
  // row = (-20+100)-(0+80) = 0: the image fills rows 0 to 79 from column 10, and the 20 bottom
  // rows and 10 left columns stay white.
  const int bytesPerPixel = from.depth() / 8;
  const int column = inside.x() - part.x();
  const int row = (part.y() + part.height()) - (inside.y() + inside.height());
  const std::size_t rowBytes = static_cast<std::size_t>(from.width()) * bytesPerPixel;
  for (int y = 0; y < from.height(); ++y) {
    std::memcpy(paper.scanLine(row + y) + column * bytesPerPixel, from.constScanLine(y), rowBytes);
  }
  return DibImage(std::move(paper));
}

}  // namespace

std::shared_ptr<DjVuPage> DjVuPage::Open(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  std::shared_ptr<DjVuContext> context = DjVuContext::ForThisThread();
  if (!context) return nullptr;
  // The page holds the context from here on, so every early return below frees whatever was made
  // so far through the destructor's Release.
  std::shared_ptr<DjVuPage> page(new DjVuPage);
  page->context_ = context;

  ddjvu_document_t* document = context->CreateDocument();
  if (document == nullptr) return nullptr;
  page->document_ = document;
  // All bytes go in on stream 0 at once and the stream is closed, so DjVuLibre has the whole file
  // and can finish without waiting for more data.
  ddjvu_stream_write(document, 0, reinterpret_cast<const char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
  ddjvu_stream_close(document, 0, 0);
  // Statuses at or above DDJVU_JOB_OK mean the job has ended, well or badly; false means the idle
  // limit passed with no message.
  const bool documentDone = context->WaitUntil(
      [&] { return ddjvu_document_decoding_status(document) >= DDJVU_JOB_OK; }, kDjVuIdleLimit);
  // Refused when the wait ran out, the decode ended in anything but OK, an error was noted against
  // this document, or it holds no page.
  if (!documentDone || ddjvu_document_decoding_status(document) != DDJVU_JOB_OK ||
      context->HadError(document) || ddjvu_document_get_pagenum(document) < 1) {
    return nullptr;
  }

  // Decoding goes on on DjVuLibre's threads; the size is known from the page's
  // information chunk on.
  page->page_ = ddjvu_page_create_by_pageno(document, 0);
  if (page->page_ == nullptr) return nullptr;
  ddjvu_page_t* handle = page->page_;
  // Ends as soon as the page information arrives, so Open does not wait for the whole image; the
  // result is not used, and the tests below decide.
  context->WaitUntil(
      [&] {
        return context->HasPageInfo(handle) || ddjvu_page_decoding_status(handle) >= DDJVU_JOB_OK;
      },
      kDjVuIdleLimit);
  // A status of DDJVU_JOB_FAILED or above means the page's decoding failed or was stopped.
  if (ddjvu_page_decoding_status(handle) >= DDJVU_JOB_FAILED || context->HadError(document)) {
    return nullptr;
  }
  page->width_ = ddjvu_page_get_width(handle);
  page->height_ = ddjvu_page_get_height(handle);
  // A size of zero or less, as when the information never came, is refused.
  if (page->width_ <= 0 || page->height_ <= 0) return nullptr;
  return page;
}

DjVuPage::~DjVuPage() {
  // Release skips a null document or page, as when Open stopped early.
  if (context_) context_->Release(document_, page_);
}

// True only when the full decode ended OK and no error was noted for the document; Render calls it
// under renderMutex_.
bool DjVuPage::WaitDecoded() {
  const bool done = context_->WaitUntil(
      [&] { return ddjvu_page_decoding_status(page_) >= DDJVU_JOB_OK; }, kDjVuIdleLimit);
  return done && ddjvu_page_decoding_status(page_) == DDJVU_JOB_OK &&
         !context_->HadError(document_);
}

DjVuPage::Rendering DjVuPage::Render(const QRect& part, const QSize& full,
                                     const ToneSettings& tone) {
  Rendering result;
  // Only the part of the rectangle within the scaled page is drawn; full 500x500 and part
  // (-10,-20,100,100) give inside (0,0,90,80).
  const QRect inside = part.intersected(QRect(QPoint(0, 0), full));
  // A rectangle wholly off the page is white paper with no decode, and counts as no failure.
  if (inside.isEmpty()) {
    result.image = DibImage::Blank(part.width(), part.height(), tone);
    return result;
  }
  // One render of this page at a time, with the wait for decoding inside the lock.
  std::lock_guard lock(renderMutex_);
  if (!WaitDecoded()) {
    result.image = DibImage::Blank(part.width(), part.height(), tone);
    result.failed = true;
    return result;
  }

  QImage colour = AllocateImage(inside.width(), inside.height(), QImage::Format_BGR888);
  // A page with colour is drawn here; one of a mask only falls through to its mask drawn as 8-bit
  // gray.
  if (RenderInto(page_, DDJVU_RENDER_COLORONLY, DDJVU_FORMAT_BGR24, inside, full, colour)) {
    result.image = DibImage(std::move(colour));
    // The 24-bit image takes the tone in place, over its whole area; the gray image carries it in
    // its colour table instead.
    DibImage::ApplyTone(result.image, QRect(QPoint(0, 0), inside.size()), tone);
  } else {
    // The colour buffer is freed before the gray one is allocated, so both are never held at once.
    colour = QImage();
    QImage gray = AllocateImage(inside.width(), inside.height(), QImage::Format_Indexed8);
    if (RenderInto(page_, DDJVU_RENDER_MASKONLY, DDJVU_FORMAT_GREY8, inside, full, gray)) {
      gray.setColorTable(GrayTable(tone));
      result.image = DibImage(std::move(gray));
    }
  }
  // A page that decoded but has no layer to draw shows as white paper.
  if (result.image.isNull()) {
    result.image = DibImage::Blank(part.width(), part.height(), tone);
  } else if (inside != part) {
    // Only a rectangle reaching past the page needs the drawn part copied onto paper of the full
    // rectangle's size.
    result.image = OnWhitePaper(result.image, inside, part, tone);
  }
  return result;
}

}  // namespace pagrin
