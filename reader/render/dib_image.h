// The reader's bitmap of a rendered page or page part, with the conversions the page
// sources need (decoded pixels, gray levels, blank pages, scaling, cutting), the tone
// adjustment and drawing.
//
// An image holds one of three pixel layouts: 24 bits (bytes blue, green, red), 8 bits with
// a colour table, or 1 bit with a colour table. Rows are filled up to a multiple of four
// bytes. Create, and the conversions built on it (FromPixmap, FromBitmap, Blank), take
// their memory from AllocateImage (image_memory.h), so a page too large for memory lives
// in a temporary file. An image without pixels is "null"; every operation accepts null
// images and returns null when it cannot produce one.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <cstddef>
#include <cstdint>

#include "reader/render/tone.h"

class QPainter;

namespace pagrin {

// Rows of pixels handed over by a decoder.
struct PixelRows {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // bytes from the start of one row in memory to the next
  bool bottomUp = false;      // the first row in memory is the picture's bottom row
};

class DibImage {
 public:
  DibImage() = default;
  // Wraps an image; layouts other than the three above are converted to 24 bits.
  explicit DibImage(QImage image);

  bool isNull() const { return image_.isNull(); }
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  int bitsPerPixel() const { return isNull() ? 0 : image_.depth(); }
  const QImage& image() const { return image_; }

  // A new image, all pixel bytes zero. bitsPerPixel is 1, 8 or 24; the colour table (for
  // 1 and 8 bits) is taken as given. Null for other depths or a size below 1.
  static DibImage Create(int width, int height, int bitsPerPixel, const QList<QRgb>& colours = {});

  // The whole source stretched to width x height (smooth), in the source's layout.
  static DibImage Scaled(const DibImage& source, int width, int height);

  // A new image of the rectangle's size showing that rectangle of the source; the part of
  // the rectangle outside the source holds zero bytes. Null for an empty rectangle.
  static DibImage Cropped(const DibImage& source, const QRect& rect);

  // A 24-bit image of decoded pixels (three bytes a pixel: blue, green, red), mapped
  // through the tone table when the tone changes something.
  static DibImage FromPixmap(const PixelRows& bgr, const ToneSettings& tone);

  // An 8-bit image of a bitmap of `grays` gray levels (one byte a pixel; level 0 is white,
  // level grays - 1 black; higher levels count as black). The tone changes only the colour
  // table. Null unless 2 <= grays <= 256.
  static DibImage FromBitmap(const PixelRows& levels, int grays, const ToneSettings& tone);

  // A 1-bit image of width x height showing one colour: white, mapped through the tone.
  static DibImage Blank(int width, int height, const ToneSettings& tone);

  // Maps the pixels of a 24-bit image through the tone table, in place. The rectangle gives
  // the extent (its width and height, from the image's top-left corner; the image is
  // expected to have the rectangle's size); nothing outside the image is touched. Images
  // of other depths are left unchanged.
  static void ApplyTone(DibImage& image, const QRect& rect, const ToneSettings& tone);

  // Drawing: the whole image at a point; the part `source` (clipped to the image) at a
  // point; the whole image stretched into a rectangle (smooth).
  static void DrawAt(const DibImage& image, QPainter& painter, const QPoint& point);
  static void DrawPart(const DibImage& image, QPainter& painter, const QPoint& point,
                       const QRect& source);
  static void StretchTo(const DibImage& image, QPainter& painter, const QRect& target);

 private:
  QImage image_;
};

}  // namespace pagrin
