/*
 * Wraps one poppler raster document. Open keeps the path before opening, and the size queries read
 * the page's drawn size. RenderArea goes through DrawArea, which turns a target pixel size into
 * percentages for RenderSlice. A null result becomes a white placeholder.
 */
#include "reader/render/pdf_page_renderer.h"

namespace pagrin {

PdfPageRenderer::PdfPageRenderer() = default;

PdfPageRenderer::~PdfPageRenderer() = default;

bool PdfPageRenderer::Open(const std::string& path, const std::string& ownerPassword,
                           const std::string& userPassword) {
  path_ = path;
  return document_.Open(path, ownerPassword, userPassword);
}

int PdfPageRenderer::PageCount() const { return document_.PageCount(); }

double PdfPageRenderer::PageWidth(int page) const { return document_.DrawnSize(page).width; }

double PdfPageRenderer::PageHeight(int page) const { return document_.DrawnSize(page).height; }

DibImage PdfPageRenderer::RenderSlice(int page, int rotation, double horizontalPercent,
                                      double verticalPercent, int x, int y, int width, int height) {
  // Percent times 0.72 gives dots per inch: 100 percent becomes 72, one pixel per point.
  return DibImage(document_.RenderSlice(page, rotation, horizontalPercent * 0.72,
                                        verticalPercent * 0.72, x, y, width, height));
}

DibImage PdfPageRenderer::DrawArea(int page, int fullWidth, int fullHeight, const QRect& visible) {
  const pdf2::PageSize drawn = document_.DrawnSize(page);
  // The negated comparisons also reject NaN sizes, so no division by zero or by NaN reaches the
  // scales.
  if (fullWidth < 1 || fullHeight < 1 || !(drawn.width > 0.0) || !(drawn.height > 0.0)) return {};
  // Example: a 612-point page drawn 1224 pixels wide gives scale 2, hence 200 percent and 144 dots
  // per inch.
  const double horizontalScale = fullWidth / drawn.width;
  const double verticalScale = fullHeight / drawn.height;
  return RenderSlice(page, 0, horizontalScale * 100.0, verticalScale * 100.0, visible.left(),
                     visible.top(), visible.width(), visible.height());
}

DibImage PdfPageRenderer::RenderArea(int page, int fullWidth, int fullHeight,
                                     const QRect& visible) {
  DibImage image = DrawArea(page, fullWidth, fullHeight, visible);
  // A null drawing is replaced by white of the rectangle's size with neutral tone, so callers get
  // a placeholder to paint.
  if (image.isNull()) return DibImage::Blank(visible.width(), visible.height(), ToneSettings{});
  return image;
}

}  // namespace pagrin
