/*
 * Wraps one poppler PDFDoc and its Splash device behind PdfRasterDocument. Engine holds the
 * shared-parameter use, the document, the device (made on the first render) and the pages whose
 * font fallbacks are registered. Open resets all per-file state before loading. DrawnSize checks a
 * page and returns its crop size after rotation. RenderSlice checks its arguments, registers the
 * page's fonts once, draws the slice and copies the bitmap into a white image of exactly the
 * requested size.
 */
#include "platform/pdf2/pdf_raster.h"

#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>

#include "platform/pdf2/cjk_fonts.h"
#include "platform/pdf2/poppler_globals.h"

namespace pdf2 {
namespace {

// Empty text becomes no password, so poppler never receives an empty one.
std::optional<GooString> Password(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return GooString(text);
}

bool UsableResolution(double dpi) { return std::isfinite(dpi) && dpi > 0.0; }

}  // namespace

struct PdfRasterDocument::Engine {
  PopplerGlobalsUse globals;  // first member: outlives the document and the device
  std::unique_ptr<PDFDoc> document;
  std::unique_ptr<SplashOutputDev> device;
  std::set<int> pagesWithFonts;  // pages whose font fallbacks are registered
  int pageCount = -1;

  SplashOutputDev& Device() {
    if (!device) {
      SplashColor paper = {255, 255, 255};
      // BGR8 pixels, rows padded to 4 bytes, white paper; startDoc binds the device to the open
      // document, which RenderSlice has checked before calling here.
      device = std::make_unique<SplashOutputDev>(splashModeBGR8, 4, false, paper, true);
      device->setFontAntialias(true);
      device->setVectorAntialias(true);
      device->startDoc(document.get());
    }
    return *device;
  }
};

PdfRasterDocument::PdfRasterDocument() : engine_(std::make_unique<Engine>()) {}

PdfRasterDocument::~PdfRasterDocument() = default;

bool PdfRasterDocument::Open(const std::string& path, const std::string& ownerPassword,
                             const std::string& userPassword) {
  // The old device is dropped because it was started on the previous document, and the page set is
  // cleared so the new file's pages register their own fonts.
  engine_->device.reset();
  engine_->pagesWithFonts.clear();
  engine_->pageCount = -1;
  auto document = std::make_unique<PDFDoc>(std::make_unique<GooString>(path),
                                           Password(ownerPassword), Password(userPassword));
  if (!document->isOk()) {
    engine_->document.reset();
    return false;
  }
  engine_->document = std::move(document);
  // A negative page count from poppler is clamped to 0.
  engine_->pageCount = std::max(0, engine_->document->getNumPages());
  return true;
}

int PdfRasterDocument::PageCount() const { return engine_->pageCount; }

PageSize PdfRasterDocument::DrawnSize(int page) const {
  if (!engine_->document || page < 1 || page > engine_->pageCount) return {};
  PDFDoc& document = *engine_->document;
  const double width = document.getPageCropWidth(page);
  const double height = document.getPageCropHeight(page);
  // Written as !(x > 0.0) so NaN sizes are rejected along with zero and negative ones.
  if (!(width > 0.0) || !(height > 0.0)) return {};
  const int turn = document.getPageRotate(page);
  if (turn == 90 || turn == 270) return {height, width};
  return {width, height};
}

QImage PdfRasterDocument::RenderSlice(int page, int rotation, double hDpi, double vDpi, int x,
                                      int y, int width, int height) {
  // The product is taken in long long so that, for example, 65536 x 65536 cannot overflow int
  // before it is compared with 2^28.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxSlicePixels ||
      !UsableResolution(hDpi) || !UsableResolution(vDpi)) {
    return {};
  }
  const PageSize drawn = DrawnSize(page);
  if (drawn.width <= 0.0 || drawn.height <= 0.0) return {};

  PDFDoc& document = *engine_->document;
  // insert(...).second is true only the first time this page is drawn since Open.
  if (engine_->pagesWithFonts.insert(page).second) RegisterPageFontFallbacks(document, page);
  SplashOutputDev& device = engine_->Device();
  document.displayPageSlice(&device, page, hDpi, vDpi, rotation, /*useMediaBox=*/false,
                            /*crop=*/true, /*printing=*/true, x, y, width, height);
  std::unique_ptr<SplashBitmap> bitmap(device.takeBitmap());
  if (!bitmap || !bitmap->getDataPtr()) return {};

  QImage image(width, height, QImage::Format_BGR888);
  if (image.isNull()) return {};
  image.fill(Qt::white);
  // The bitmap may be smaller than the slice: only the overlapping rows and columns are copied and
  // the rest stays white. Rows are stepped by getRowSize, which includes the row padding, not by
  // width * 3.
  const int rows = std::min(height, bitmap->getHeight());
  const std::size_t rowBytes = static_cast<std::size_t>(std::min(width, bitmap->getWidth())) * 3;
  const SplashColorPtr data = bitmap->getDataPtr();
  for (int row = 0; row < rows; ++row) {
    std::memcpy(image.scanLine(row), data + static_cast<std::ptrdiff_t>(row) * bitmap->getRowSize(),
                rowBytes);
  }
  return image;
}

}  // namespace pdf2
