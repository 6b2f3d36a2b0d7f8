/*
 * Tests DibImage's three pixel layouts (a 1-bit blank, 8-bit gray with a colour table, and 24-bit
 * colour) and the operations on them. Images are made by Blank, FromPixmap, FromBitmap, Create or
 * by wrapping a QImage. Each test reads pixels back through image() to check row order, tone,
 * cropping, scaling and painting. Gradient makes each pixel's expected colour follow from its
 * position, so one formula checks a whole image.
 */
#include "reader/render/dib_image.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cstdint>
#include <vector>

namespace pagrin {
namespace {

const ToneSettings kNeutral{};
// The third field is brightness 20, as Brighter assumes: red 7 becomes trunc(7 × 1.2 + 0.5) = 8,
// which the tone tests look for.
const ToneSettings kBrighter{1, 1.0, 20, 0};

// A value through brightness 20.
int Brighter(int v) { return static_cast<int>(v * 120 * 0.01 + 0.5); }

// A 24-bit image whose pixel (x, y) holds blue x, green y, red 7.
DibImage Gradient(int width, int height) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 3];
      // Bytes are stored blue, green, red, so qRgb reads this pixel back as (7, y, x); these
      // images stay below 256 pixels so the casts never wrap.
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 7;
    }
  }
  // The stride is width × 3 with no padding, and false marks top-down rows, so row 0 in memory is
  // the picture's top row.
  return DibImage::FromPixmap({bytes.data(), width, height, width * 3, false}, kNeutral);
}

TEST(DibImageTest, BlankIsOneWhiteColourWithRowsOfWholeWords) {
  const DibImage blank = DibImage::Blank(33, 5, kNeutral);
  ASSERT_FALSE(blank.isNull());
  // A blank is 1-bit: 33 pixels need 5 bytes, and rounding up to whole 32-bit words gives 8 bytes
  // per line.
  EXPECT_EQ(blank.bitsPerPixel(), 1);
  EXPECT_EQ(blank.image().bytesPerLine(), 8);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 33; ++x) ASSERT_EQ(blank.image().pixel(x, y), qRgb(255, 255, 255));
  }
  const DibImage darker = DibImage::Blank(4, 4, {1, 1.0, -50, 0});
  // Brightness −50 halves white: 255 × 0.5 + 0.5 = 128.
  EXPECT_EQ(darker.image().pixel(3, 3), qRgb(128, 128, 128));
  EXPECT_TRUE(DibImage::Blank(0, 5, kNeutral).isNull());
  EXPECT_TRUE(DibImage::Blank(5, -1, kNeutral).isNull());
}

TEST(DibImageTest, PixmapRowsKeepTheirPictureOrder) {
  // Two rows of two pixels, bottom row first in memory, rows padded to 8 bytes.
  const std::uint8_t bottomUp[16] = {1,  2,  3,  4,  5,  6,  0, 0,   // bottom row
                                     10, 20, 30, 40, 50, 60, 0, 0};  // top row
  // With bottom-up set, the second row in memory becomes picture row 0, so pixel (0,0) comes from
  // bytes 10, 20, 30.
  const DibImage image = DibImage::FromPixmap({bottomUp, 2, 2, 8, true}, kNeutral);
  ASSERT_EQ(image.bitsPerPixel(), 24);
  EXPECT_EQ(image.image().pixel(0, 0), qRgb(30, 20, 10));  // bytes are blue, green, red
  EXPECT_EQ(image.image().pixel(1, 0), qRgb(60, 50, 40));
  EXPECT_EQ(image.image().pixel(0, 1), qRgb(3, 2, 1));

  const DibImage topDown = DibImage::FromPixmap({bottomUp, 2, 2, 8, false}, kNeutral);
  EXPECT_EQ(topDown.image().pixel(0, 0), qRgb(3, 2, 1));

  const DibImage toned = DibImage::FromPixmap({bottomUp, 2, 2, 8, true}, kBrighter);
  // Tone applies to each channel: 30, 20 and 10 times 1.2 give 36, 24 and 12.
  EXPECT_EQ(toned.image().pixel(0, 0), qRgb(36, 24, 12));
}

TEST(DibImageTest, UnusablePixelRowsGiveNoImage) {
  const std::uint8_t bytes[12] = {};
  EXPECT_TRUE(DibImage::FromPixmap({nullptr, 2, 2, 6, false}, kNeutral).isNull());
  EXPECT_TRUE(DibImage::FromPixmap({bytes, 2, 2, 5, false}, kNeutral).isNull());  // short rows
  EXPECT_TRUE(DibImage::FromPixmap({bytes, 0, 2, 6, false}, kNeutral).isNull());
  // A bitmap holds one level byte per pixel, so a stride of 1 is too short for width 2.
  EXPECT_TRUE(DibImage::FromBitmap({bytes, 2, 2, 1, false}, 2, kNeutral).isNull());
}

TEST(DibImageTest, BitmapLevelsBecomeAGrayColourTable) {
  struct Case {
    int grays;
    std::vector<int> table;
  };
  for (const Case& c :
       {Case{2, {255, 0}}, Case{3, {255, 127, 0}}, Case{5, {255, 191, 127, 63, 0}}}) {
    const std::uint8_t levels[4] = {0, 1, 1, 0};
    const DibImage image = DibImage::FromBitmap({levels, 2, 2, 2, false}, c.grays, kNeutral);
    ASSERT_EQ(image.bitsPerPixel(), 8);
    ASSERT_EQ(image.image().colorCount(), c.grays);
    for (int i = 0; i < c.grays; ++i) {
      EXPECT_EQ(image.image().color(i), qRgb(c.table[i], c.table[i], c.table[i]))
          << c.grays << " grays, entry " << i;
    }
  }
  // Gray counts outside 2 to 256 give no image.
  for (int grays : {0, 1, 257}) {
    const std::uint8_t level = 0;
    EXPECT_TRUE(DibImage::FromBitmap({&level, 1, 1, 1, false}, grays, kNeutral).isNull()) << grays;
  }
}

TEST(DibImageTest, BitmapToneChangesOnlyTheTableAndLevelsStayInIt) {
  const std::uint8_t levels[4] = {0, 1, 9, 200};  // 9 and 200 are beyond a 2-level bitmap
  const DibImage image = DibImage::FromBitmap({levels, 4, 1, 4, false}, 2, {1, 1.0, -50, 0});
  // Tone changes only the table: entry 0 goes from 255 to 128, while entry 1 stays 0 because 0 ×
  // 0.5 + 0.5 truncates to 0.
  EXPECT_EQ(image.image().color(0), qRgb(128, 128, 128));
  EXPECT_EQ(image.image().color(1), qRgb(0, 0, 0));
  const uchar* row = image.image().constScanLine(0);
  // Levels beyond the table are limited to its last entry, so 9 and 200 are stored as 1.
  EXPECT_EQ(std::vector<int>(row, row + 4), (std::vector<int>{0, 1, 1, 1}));
}

TEST(DibImageTest, ToneChangesEveryPixelAndNothingOutsideTheImage) {
  struct Case {
    const char* name;
    QRect rect;
  };
  // The rectangle gives the extent only; any rectangle at least the image's size tones the
  // whole image, and none reaches outside it.
  for (const Case& c : {Case{"exact", QRect(0, 0, 6, 4)}, Case{"offset", QRect(200, 300, 6, 4)},
                        Case{"larger", QRect(0, 0, 5000, 5000)}}) {
    SCOPED_TRACE(c.name);
    DibImage image = Gradient(6, 4);
    // Only the rectangle's width and height count, measured from the image's origin, so the offset
    // case still tones pixel (0,0).
    DibImage::ApplyTone(image, c.rect, kBrighter);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        ASSERT_EQ(image.image().pixel(x, y), qRgb(8, Brighter(y), Brighter(x))) << x << "," << y;
      }
    }
  }
  DibImage part = Gradient(6, 4);
  DibImage::ApplyTone(part, QRect(0, 0, 2, 1), kBrighter);
  // Inside the 2 × 1 extent, red 7 becomes 8 while blue 1 stays 1, since 1.2 + 0.5 truncates to 1.
  EXPECT_EQ(part.image().pixel(1, 0), qRgb(8, 0, 1));
  EXPECT_EQ(part.image().pixel(2, 0), qRgb(7, 0, 2));  // beyond the extent: unchanged
  EXPECT_EQ(part.image().pixel(0, 1), qRgb(7, 1, 0));
}

TEST(DibImageTest, ToneLeavesNeutralSettingsAndOtherDepthsAlone) {
  DibImage image = Gradient(3, 3);
  const QImage before = image.image();
  DibImage::ApplyTone(image, QRect(0, 0, 3, 3), {1, 1.0, 0, 0});
  // Brightness 0 is neutral, so the image still equals the copy taken before.
  EXPECT_EQ(image.image(), before);
  DibImage blank = DibImage::Blank(3, 3, kNeutral);
  DibImage::ApplyTone(blank, QRect(0, 0, 3, 3), kBrighter);
  EXPECT_EQ(blank.image().pixel(1, 1), qRgb(255, 255, 255));
  DibImage none;
  DibImage::ApplyTone(none, QRect(0, 0, 3, 3), kBrighter);
  EXPECT_TRUE(none.isNull());
}

TEST(DibImageTest, ToneOnASharedImageLeavesTheOtherCopyAlone) {
  const DibImage original = Gradient(2, 2);
  DibImage copy = original;
  DibImage::ApplyTone(copy, QRect(0, 0, 2, 2), kBrighter);
  // Toning the copy leaves the original's pixel at red 7, so a change to one copy never shows in
  // the other.
  EXPECT_EQ(original.image().pixel(1, 1), qRgb(7, 1, 1));
  EXPECT_EQ(copy.image().pixel(1, 1), qRgb(8, 1, 1));
}

TEST(DibImageTest, CroppedHasTheRectanglesSizeAndReadsOnlyInsideTheSource) {
  const DibImage source = Gradient(10, 8);
  const DibImage inside = DibImage::Cropped(source, QRect(2, 3, 4, 2));
  ASSERT_EQ(inside.image().size(), QSize(4, 2));
  EXPECT_EQ(inside.bitsPerPixel(), 24);
  // Crop pixel (0,0) is source pixel (2,3): blue 2, green 3, red 7.
  EXPECT_EQ(inside.image().pixel(0, 0), qRgb(7, 3, 2));
  EXPECT_EQ(inside.image().pixel(3, 1), qRgb(7, 4, 5));

  const DibImage overhanging = DibImage::Cropped(source, QRect(8, 6, 5, 5));
  ASSERT_EQ(overhanging.image().size(), QSize(5, 5));
  // Pixel (1,1) maps to the last source pixel (9,7); pixel (4,4) maps to (12,10), outside the 10 ×
  // 8 source, and reads black.
  EXPECT_EQ(overhanging.image().pixel(1, 1), qRgb(7, 7, 9));
  EXPECT_EQ(overhanging.image().pixel(4, 4), qRgb(0, 0, 0));

  const DibImage outside = DibImage::Cropped(source, QRect(-100, 500, 3, 3));
  ASSERT_EQ(outside.image().size(), QSize(3, 3));
  // A rectangle wholly outside the source still gives an image of its own size, black where
  // checked.
  EXPECT_EQ(outside.image().pixel(2, 2), qRgb(0, 0, 0));

  EXPECT_TRUE(DibImage::Cropped(source, QRect(1, 1, 0, 4)).isNull());
  EXPECT_TRUE(DibImage::Cropped(DibImage(), QRect(0, 0, 4, 4)).isNull());
}

TEST(DibImageTest, ScaledKeepsTheSourcesLayout) {
  const DibImage colour = DibImage::Scaled(Gradient(10, 8), 25, 4);
  EXPECT_EQ(colour.image().size(), QSize(25, 4));
  EXPECT_EQ(colour.bitsPerPixel(), 24);

  const std::uint8_t levels[4] = {0, 1, 1, 0};
  const DibImage gray = DibImage::FromBitmap({levels, 2, 2, 2, false}, 2, kNeutral);
  const DibImage grayScaled = DibImage::Scaled(gray, 8, 8);
  EXPECT_EQ(grayScaled.bitsPerPixel(), 8);
  // The gray image keeps its colour table when scaled. Pixel (7,0) comes from source (1,0), level
  // 1, so it is black.
  EXPECT_EQ(grayScaled.image().colorTable(), gray.image().colorTable());
  EXPECT_EQ(grayScaled.image().pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(grayScaled.image().pixel(7, 0), qRgb(0, 0, 0));

  const DibImage blank = DibImage::Scaled(DibImage::Blank(3, 3, kNeutral), 9, 2);
  EXPECT_EQ(blank.bitsPerPixel(), 1);
  EXPECT_EQ(blank.image().pixel(8, 1), qRgb(255, 255, 255));

  EXPECT_TRUE(DibImage::Scaled(Gradient(2, 2), 0, 4).isNull());
}

TEST(DibImageTest, WrappedImagesTakeOneOfTheThreeLayouts) {
  QImage argb(3, 2, QImage::Format_ARGB32);
  argb.fill(qRgb(10, 20, 30));
  const DibImage wrapped(argb);
  EXPECT_EQ(wrapped.bitsPerPixel(), 24);
  EXPECT_EQ(wrapped.image().pixel(2, 1), qRgb(10, 20, 30));
  EXPECT_TRUE(DibImage(QImage()).isNull());
  // Only the three layouts are accepted: a 32-bit request gives depth 0.
  EXPECT_EQ(DibImage::Create(4, 4, 32).bitsPerPixel(), 0);
  const DibImage created = DibImage::Create(4, 4, 24);
  EXPECT_EQ(created.image().pixel(3, 3), qRgb(0, 0, 0));
}

TEST(DibImageTest, DrawingPlacesAndClipsTheImage) {
  const DibImage image = Gradient(4, 4);
  QImage target(10, 10, QImage::Format_RGB32);
  target.fill(Qt::white);
  {
    QPainter painter(&target);
    // Image pixel (0,0) lands at target (1,1), so the 4 × 4 image covers 1 to 4 on each axis.
    DibImage::DrawAt(image, painter, QPoint(1, 1));
    // A source part hanging over the image's top-left corner draws only what exists,
    // where it would have been.
    DibImage::DrawPart(image, painter, QPoint(5, 5), QRect(-1, -1, 3, 3));
    DibImage::DrawAt(DibImage(), painter, QPoint(0, 0));
  }
  EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(target.pixel(1, 1), qRgb(7, 0, 0));
  EXPECT_EQ(target.pixel(4, 4), qRgb(7, 3, 3));
  // The source part spans (−1,−1) to (1,1), so its missing first row and column leave (5,5) white.
  // Source (0,0) and (1,1) land on (6,6) and (7,7).
  EXPECT_EQ(target.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(target.pixel(6, 6), qRgb(7, 0, 0));
  EXPECT_EQ(target.pixel(7, 7), qRgb(7, 1, 1));
  EXPECT_EQ(target.pixel(8, 8), qRgb(255, 255, 255));

  QImage stretched(8, 8, QImage::Format_RGB32);
  stretched.fill(Qt::white);
  {
    QPainter painter(&stretched);
    // Stretching the toned 2 × 2 blank over 8 × 8 paints its gray, 128, into the far corner.
    DibImage::StretchTo(DibImage::Blank(2, 2, {1, 1.0, -50, 0}), painter, QRect(0, 0, 8, 8));
  }
  EXPECT_EQ(stretched.pixel(7, 7), qRgb(128, 128, 128));
}

}  // namespace
}  // namespace pagrin
