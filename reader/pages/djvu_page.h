// One DjVu page held in memory and decoded by DjVuLibre (through its ddjvuapi), rendered at
// any scale and for any part of the page. A page that cannot be decoded, whether damaged,
// cut off or not DjVu at all, reports a failure and never ends the program; no wait for
// DjVuLibre lasts longer than kDjVuIdleLimit without news from the library.
#pragma once

#include <libdjvu/ddjvuapi.h>

#include <QRect>
#include <QSize>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "reader/pages/djvu_context.h"
#include "reader/render/dib_image.h"

namespace pagrin {

inline constexpr std::chrono::milliseconds kDjVuIdleLimit{30000};

class DjVuPage {
 public:
  // Starts decoding the single-page DjVu file in `bytes` (copied) with the calling thread's
  // context, and waits only until the page's size is known. Null when the data is not a
  // DjVu page or the page's size cannot be read.
  static std::shared_ptr<DjVuPage> Open(std::span<const std::uint8_t> bytes);

  ~DjVuPage();
  DjVuPage(const DjVuPage&) = delete;
  DjVuPage& operator=(const DjVuPage&) = delete;

  // The page's size in pixels, turned with the page.
  int width() const { return width_; }
  int height() const { return height_; }

  struct Rendering {
    DibImage image;
    bool failed = false;  // the page could not be decoded; the image is then blank
  };

  // The rectangle `part` of the page scaled to `full` pixels, whose vertical edges count
  // from the page's bottom edge (left, bottom edge's distance from the page's bottom, width,
  // height): a 24-bit image for a page with colour, an 8-bit gray one for a page of a mask
  // only, with the tone applied; parts of the rectangle outside the page stay white. Waits
  // for the decoding to end. When the page cannot be decoded: a blank of the rectangle's
  // size and `failed`. Safe from any thread.
  Rendering Render(const QRect& part, const QSize& full, const ToneSettings& tone);

 private:
  DjVuPage() = default;
  bool WaitDecoded();

  std::shared_ptr<DjVuContext> context_;  // first member: outlives the document and page
  ddjvu_document_t* document_ = nullptr;
  ddjvu_page_t* page_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::mutex renderMutex_;
};

}  // namespace pagrin
