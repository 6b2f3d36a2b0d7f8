// The page source of JPEG page files.
#include <QPainter>

#include "platform/jpeg/jpeg_codec.h"
#include "platform/jpeg/jpeg_files.h"
#include "reader/pages/page_sources.h"

namespace pagrin {
namespace {

// Every JPEG page gets this adjustment, whatever tone the pack gives its pages.
constexpr ToneSettings kJpegPageTone{1, 1.0, 0, 14};

// The picture of the file decoded at the smallest scale (n/8) that gives at least `full`
// pixels, never more than the decoder's pixel bound, 24 bits; null when it cannot be
// decoded completely or the spread's cancel field asks the render to stop.
DibImage DecodePicture(const std::string& path, const QSize& full,
                       const std::atomic<std::int32_t>* cancel) {
  jpeg::DecodeOptions options;
  options.wantedWidth = full.width();
  options.wantedHeight = full.height();
  if (cancel != nullptr) options.stop = [cancel] { return cancel->load() != 0; };
  jpeg::DecodedJpeg decoded;
  if (!jpeg::DecodeJpegFile(path, jpeg::RowOrder::kBottomUp, decoded, options)) return {};
  PixelRows rows;
  rows.data = decoded.pixels.get();
  rows.width = decoded.width;
  rows.height = decoded.height;
  rows.stride = static_cast<std::ptrdiff_t>(decoded.stride);
  rows.bottomUp = true;
  return DibImage::FromPixmap(rows, ToneSettings{});
}

// The rectangle `visible` of the picture scaled to `full`: the whole picture scaled, or only
// the visible part of it scaled to the rectangle's size (so that a zoomed part never needs
// the whole zoomed page in memory).
DibImage VisiblePart(const DibImage& picture, const QRect& visible, const QSize& full) {
  if (visible == QRect(QPoint(0, 0), full))
    return DibImage::Scaled(picture, full.width(), full.height());
  const double sx = static_cast<double>(picture.width()) / full.width();
  const double sy = static_cast<double>(picture.height()) / full.height();
  QImage part(visible.size(), QImage::Format_RGB32);
  if (part.isNull()) return {};
  part.fill(Qt::white);
  QPainter painter(&part);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(
      QRectF(0, 0, visible.width(), visible.height()), picture.image(),
      QRectF(visible.x() * sx, visible.y() * sy, visible.width() * sx, visible.height() * sy));
  painter.end();
  return DibImage(std::move(part));
}

class JpegSource final : public PageSource {
 public:
  PageOutcome Open(const PageSourceData& data) override {
    const std::string path = ExistingPageFile(data);
    if (path.empty()) return PageOutcome::kNotAvailable;
    int width = 0;
    int height = 0;
    // A file whose data cannot hold the picture it declares is refused here.
    if (!jpeg::ReadJPGFileInfo(path, width, height) || width <= 0 || height <= 0) {
      return PageOutcome::kUndecodable;
    }
    size_ = QSizeF(width, height);
    path_ = path;
    return PageOutcome::kOk;
  }

  QSizeF Size() const override { return size_; }

  PageImage Render(const PageRenderRequest& request) override {
    const QRect& visible = request.visible;
    const QSize& full = request.full;
    if (visible.isEmpty() || full.isEmpty()) return {};
    // The file is decoded again at every render, at the scale this render needs.
    const DibImage picture = DecodePicture(path_, full, request.cancel);
    if (picture.isNull()) {
      return {DibImage::Blank(visible.width(), visible.height(), ToneSettings{}),
              PageOutcome::kUndecodable};
    }
    DibImage part = VisiblePart(picture, visible, full);
    DibImage::ApplyTone(part, QRect(QPoint(0, 0), visible.size()), kJpegPageTone);
    return {std::move(part), PageOutcome::kOk};
  }

 private:
  std::string path_;
  QSizeF size_{0.0, 0.0};
};

}  // namespace

std::unique_ptr<PageSource> MakeJpegSource() { return std::make_unique<JpegSource>(); }

}  // namespace pagrin
