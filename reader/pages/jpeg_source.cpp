// The page source of JPEG page files.
#include "platform/jpeg/jpeg_files.h"
#include "reader/pages/page_slot.h"

namespace pagrin {
namespace {

// Every JPEG page gets this adjustment, whatever tone the pack gives its pages.
constexpr ToneSettings kJpegPageTone{1, 1.0, 0, 14};

// The decoded picture of the file, 24 bits; null when it cannot be decoded completely.
DibImage DecodePicture(const std::string& path) {
  int width = 0;
  int height = 0;
  std::size_t imageSize = 0;
  std::size_t byteCount = 0;
  unsigned char* pixels = jpeg::ReadJPG_BYTE(path, width, height, imageSize, byteCount);
  if (pixels == nullptr) return {};
  DibImage picture;
  if (width > 0 && height > 0) {
    PixelRows rows;
    rows.data = pixels;
    rows.width = width;
    rows.height = height;
    rows.stride = static_cast<std::ptrdiff_t>(imageSize / static_cast<std::size_t>(height));
    rows.bottomUp = true;
    picture = DibImage::FromPixmap(rows, ToneSettings{});
  }
  jpeg::DeleteJPG_BYTE(pixels);
  return picture;
}

}  // namespace

PageOutcome PageSlot::OpenJpegPage(const PageDataSource& source) {
  std::optional<PageSourceData> data = ReadData(source);
  if (!data) return PageOutcome::kNotAvailable;
  const std::string path = PagePathOf(*data);
  if (!PageFileExists(path)) return PageOutcome::kNotAvailable;
  int width = 0;
  int height = 0;
  if (!jpeg::ReadJPGFileInfo(path, width, height) || width <= 0 || height <= 0) {
    return PageOutcome::kUndecodable;
  }
  pageWidth = width;
  pageHeight = height;
  jpegPath_ = path;
  return PageOutcome::kOk;
}

PageImage PageSlot::RenderJpegPage(const QRect& visible, const QSize& full) {
  if (jpegPath_.empty()) return WhitePage(visible);
  if (visible.isEmpty()) return {};
  // The file is decoded whole at every render, then scaled and cut.
  DibImage picture = DecodePicture(jpegPath_);
  if (picture.isNull()) {
    return {DibImage::Blank(visible.width(), visible.height(), ToneSettings{}),
            PageOutcome::kUndecodable};
  }
  DibImage scaled = DibImage::Scaled(picture, full.width(), full.height());
  picture = DibImage();
  DibImage part = visible == QRect(QPoint(0, 0), full) ? std::move(scaled)
                                                       : DibImage::Cropped(scaled, visible);
  DibImage::ApplyTone(part, QRect(QPoint(0, 0), visible.size()), kJpegPageTone);
  return {std::move(part), PageOutcome::kOk};
}

}  // namespace pagrin
