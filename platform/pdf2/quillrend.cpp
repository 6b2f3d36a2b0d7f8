#include "platform/pdf2/quillrend.h"

#include <cmath>

#include "platform/pdf2/pdf_raster.h"

namespace pdf2 {
namespace {

// The pixel count along one side of a page of `points` drawn at `zoom` percent; 0 when it
// does not fit an int.
int PixelsAtZoom(double points, double zoom) {
  const double pixels = std::floor(points * zoom / 100.0 + 0.5);
  return pixels >= 1.0 && pixels <= 2147483647.0 ? static_cast<int>(pixels) : 0;
}

}  // namespace

Cquillrend::Cquillrend() : document_(std::make_unique<PdfRasterDocument>()) {}

Cquillrend::~Cquillrend() = default;

bool Cquillrend::load(const std::string& path, bool /*flag*/) {
  loaded_ = document_->Open(path);
  return loaded_;
}

int Cquillrend::pageCount() const { return loaded_ ? document_->PageCount() : 0; }

void Cquillrend::pageSize(int page, double& first, double& second) const {
  const PageSize size = document_->DrawnSize(page);
  first = size.height;
  second = size.width;
}

QImage Cquillrend::renderBitmap(int page, double zoomPercent) {
  if (!(zoomPercent > 0.0) || !std::isfinite(zoomPercent)) return {};
  const PageSize size = document_->DrawnSize(page);
  const int width = PixelsAtZoom(size.width, zoomPercent);
  const int height = PixelsAtZoom(size.height, zoomPercent);
  if (width == 0 || height == 0) return {};
  const double dpi = zoomPercent * 0.72;
  return document_->RenderSlice(page, 0, dpi, dpi, 0, 0, width, height);
}

}  // namespace pdf2
