/*
 * Keeps page bitmaps in one of three layouts (1-bit or 8-bit indexed, or 24-bit BGR) and converts,
 * cuts, tone-maps and draws them. The conversions first get an all-zero image from Create, then
 * fill its rows in picture order, whatever the decoder's row direction. A tone changes the bytes
 * of 24-bit pixels, but only the colour table of indexed images.
 */
#include "reader/render/dib_image.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "reader/render/image_memory.h"

namespace pagrin {
namespace {

constexpr QImage::Format kRgbFormat = QImage::Format_BGR888;

// Only the three depths the reader keeps have a format; any other depth yields Format_Invalid,
// which Create turns into a null result.
QImage::Format FormatForDepth(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      return QImage::Format_Mono;
    case 8:
      return QImage::Format_Indexed8;
    case 24:
      return kRgbFormat;
    default:
      return QImage::Format_Invalid;
  }
}

// The stride's absolute value is compared, so rows with a negative stride pass too; 100 pixels of
// 3 bytes need a stride of at least 300.
bool RowsUsable(const PixelRows& rows, int bytesPerPixel) {
  if (rows.data == nullptr || rows.width <= 0 || rows.height <= 0) return false;
  const std::int64_t needed = static_cast<std::int64_t>(rows.width) * bytesPerPixel;
  return std::llabs(static_cast<long long>(rows.stride)) >= needed;
}

// The memory of picture row y (counted from the top).
const std::uint8_t* PictureRow(const PixelRows& rows, int y) {
  // With bottomUp set, picture row 0 is read from the last memory row: with height 10, y 0 reads
  // memory row 9.
  const int memoryRow = rows.bottomUp ? rows.height - 1 - y : y;
  return rows.data + static_cast<std::ptrdiff_t>(memoryRow) * rows.stride;
}

void MapBytes(std::uint8_t* bytes, std::size_t count, const ToneTable& table) {
  for (std::size_t i = 0; i < count; ++i) bytes[i] = table[bytes[i]];
}

QRgb GrayThroughTone(int value, const ToneSettings& tone, const ToneTable& table) {
  const int mapped = ToneChangesSomething(tone) ? table[static_cast<std::size_t>(value)] : value;
  return qRgb(mapped, mapped, mapped);
}

}  // namespace

// MonoLSB differs from Mono only in bit order, so it is converted to Mono; other formats become 24
// bits, and a null image keeps Format_Invalid and stays null.
DibImage::DibImage(QImage image) {
  switch (image.format()) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case kRgbFormat:
      image_ = std::move(image);
      break;
    case QImage::Format_MonoLSB:
      image_ = image.convertToFormat(QImage::Format_Mono);
      break;
    default:
      image_ = image.convertToFormat(kRgbFormat);
      break;
  }
}

DibImage DibImage::Create(int width, int height, int bitsPerPixel, const QList<QRgb>& colours) {
  const QImage::Format format = FormatForDepth(bitsPerPixel);
  if (format == QImage::Format_Invalid) return {};
  QImage image = AllocateImage(width, height, format);
  if (!image.isNull() && bitsPerPixel <= 8) image.setColorTable(colours);
  DibImage result;
  result.image_ = std::move(image);
  return result;
}

DibImage DibImage::Scaled(const DibImage& source, int width, int height) {
  if (source.isNull() || width <= 0 || height <= 0) return {};
  const QImage& from = source.image_;
  QImage scaled = from.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled.isNull()) return {};
  // Smooth scaling may return another format; indexed results are brought back to the source's
  // format and colour table, and the rest go to 24 bits.
  if (scaled.format() != from.format()) {
    scaled = from.depth() <= 8 ? scaled.convertToFormat(from.format(), from.colorTable())
                               : scaled.convertToFormat(kRgbFormat);
  }
  return DibImage(std::move(scaled));
}

DibImage DibImage::Cropped(const DibImage& source, const QRect& rect) {
  if (source.isNull() || rect.width() <= 0 || rect.height() <= 0) return {};
  // QImage::copy reads only inside the source and fills the rest with zero bytes.
  return DibImage(source.image_.copy(rect));
}

DibImage DibImage::FromPixmap(const PixelRows& bgr, const ToneSettings& tone) {
  if (!RowsUsable(bgr, 3)) return {};
  DibImage result = Create(bgr.width, bgr.height, 24);
  if (result.isNull()) return result;
  // Only width*3 bytes are copied per row, so the padding of either side is skipped; the source
  // stride is applied in PictureRow.
  const std::size_t rowBytes = static_cast<std::size_t>(bgr.width) * 3;
  const bool adjust = ToneChangesSomething(tone);
  const ToneTable table = BuildToneTable(tone);
  for (int y = 0; y < bgr.height; ++y) {
    std::uint8_t* row = result.image_.scanLine(y);
    std::memcpy(row, PictureRow(bgr, y), rowBytes);
    if (adjust) MapBytes(row, rowBytes, table);
  }
  return result;
}

DibImage DibImage::FromBitmap(const PixelRows& levels, int grays, const ToneSettings& tone) {
  if (grays < 2 || grays > 256 || !RowsUsable(levels, 1)) return {};
  const ToneTable table = BuildToneTable(tone);
  // Levels are spread evenly from 255 down to 0 in fixed point shifted by 16. With 2 grays the
  // step is 16711680, so level 0 gives 255 and level 1 gives 0. With 256 grays the step is 65536,
  // so level i gives 255 - i.
  const int step = 16711680 / (grays - 1);
  QList<QRgb> colours;
  colours.reserve(grays);
  for (int i = 0; i < grays; ++i) {
    colours.append(GrayThroughTone((16711680 - i * step) >> 16, tone, table));
  }
  DibImage result = Create(levels.width, levels.height, 8, colours);
  if (result.isNull()) return result;
  const auto darkest = static_cast<std::uint8_t>(grays - 1);
  for (int y = 0; y < levels.height; ++y) {
    const std::uint8_t* from = PictureRow(levels, y);
    std::uint8_t* row = result.image_.scanLine(y);
    // Levels past grays - 1 are clamped to it, so every byte indexes the colour table; with 16
    // grays, a byte of 200 becomes 15.
    for (int x = 0; x < levels.width; ++x) row[x] = std::min(from[x], darkest);
  }
  return result;
}

DibImage DibImage::Blank(int width, int height, const ToneSettings& tone) {
  const QRgb paper = GrayThroughTone(255, tone, BuildToneTable(tone));
  // Every pixel is bit 0; both entries hold the paper colour so any reader of the table
  // finds two.
  return Create(width, height, 1, {paper, paper});
}

void DibImage::ApplyTone(DibImage& image, const QRect& rect, const ToneSettings& tone) {
  if (image.isNull() || image.image_.format() != kRgbFormat || !ToneChangesSomething(tone)) {
    return;
  }
  // Only the top-left columns x rows are mapped, and the rectangle's position is ignored. Its size
  // is clamped to the image: a 500-wide rectangle on a 400-wide image maps 400 pixels a row.
  const int columns = std::clamp(rect.width(), 0, image.width());
  const int rows = std::clamp(rect.height(), 0, image.height());
  if (columns == 0 || rows == 0) return;
  const ToneTable table = BuildToneTable(tone);
  for (int y = 0; y < rows; ++y) {
    MapBytes(image.image_.scanLine(y), static_cast<std::size_t>(columns) * 3, table);
  }
}

void DibImage::DrawAt(const DibImage& image, QPainter& painter, const QPoint& point) {
  if (image.isNull()) return;
  painter.drawImage(point, image.image_);
}

void DibImage::DrawPart(const DibImage& image, QPainter& painter, const QPoint& point,
                        const QRect& source) {
  if (image.isNull()) return;
  const QRect inside = source.intersected(image.image_.rect());
  if (inside.isEmpty()) return;
  // The part is shifted by the amount clipped off the source's top-left. A source at (-10,-5)
  // clipped to (0,0) is drawn at point + (10,5), where it would have landed unclipped.
  painter.drawImage(point + (inside.topLeft() - source.topLeft()), image.image_, inside);
}

void DibImage::StretchTo(const DibImage& image, QPainter& painter, const QRect& target) {
  if (image.isNull() || target.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(target, image.image_);
  painter.restore();
}

}  // namespace pagrin
