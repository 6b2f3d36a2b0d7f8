// The render cache files: the bitmap writer's file layout at each display depth, the
// guarded writer's limits, and the conversion above the size thresholds.
#include "reader/spreads/render_cache.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cstdint>
#include <filesystem>

#include "platform/jpeg/jpeg_files.h"
#include "tests/support/test_folder.h"

namespace pagrin {
namespace {

namespace fs = std::filesystem;

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

std::uint16_t Read16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

bool IsJpeg(const std::string& path) {
  const std::string bytes = kxw::test::ReadFile(path);
  return bytes.size() > 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFF &&
         static_cast<std::uint8_t>(bytes[1]) == 0xD8;
}

QImage Solid(int width, int height, QColor colour, QImage::Format format = QImage::Format_RGB32) {
  QImage image(width, height, format);
  image.fill(colour);
  return image;
}

TEST(RenderCacheTest, CacheFilesAreNamedBySpreadAndKind) {
  EXPECT_EQ(CacheFilePath("/t/FKXWTemp", 7, SpreadImageKind::kFit), "/t/FKXWTemp/FKXW7TMin.tmp");
  EXPECT_EQ(CacheFilePath("/t/FKXWTemp", 12, SpreadImageKind::kMaxZoom),
            "/t/FKXWTemp/FKXW12Tmax.tmp");
}

TEST(RenderCacheTest, TheBitDepthFollowsTheDisplay) {
  const std::pair<int, int> cases[] = {{1, 1},   {2, 4},   {4, 4},  {8, 8},
                                       {15, 24}, {16, 24}, {32, 24}};
  for (const auto& [display, bits] : cases)
    EXPECT_EQ(BitmapBitsForDisplay(display), bits) << display;
}

// A 3 x 2 image: top row red, green, blue; bottom row white, black, gray.
QImage SixPixels() {
  QImage image(3, 2, QImage::Format_RGB32);
  const QRgb pixels[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                             {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(128, 128, 128)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image.setPixel(x, y, pixels[y][x]);
  return image;
}

TEST(RenderCacheTest, BitmapFilesHaveTheWindowsLayoutAtEveryDepth) {
  struct Case {
    int bits;
    std::uint32_t palette;  // bytes of the colour table
    std::uint32_t row;      // bytes of a row
  };
  const Case cases[] = {{24, 0, 12}, {8, 1024, 4}, {4, 64, 4}, {1, 8, 4}};
  kxw::test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const std::string path = (folder / ("six" + std::to_string(c.bits) + ".bmp")).string();
    ASSERT_TRUE(WriteBitmapFile(SixPixels(), path, c.bits));
    const std::string file = kxw::test::ReadFile(path);
    ASSERT_EQ(file.size(), 54 + c.palette + 2 * c.row);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Read32(file, 2), file.size());
    EXPECT_EQ(Read32(file, 6), 0u);
    EXPECT_EQ(Read32(file, 10), 54 + c.palette);
    EXPECT_EQ(Read32(file, 14), 40u);
    EXPECT_EQ(Read32(file, 18), 3u);
    EXPECT_EQ(Read32(file, 22), 2u);  // positive: rows from the bottom
    EXPECT_EQ(Read16(file, 26), 1);
    EXPECT_EQ(Read16(file, 28), c.bits);
    for (std::size_t at = 30; at < 54; at += 4) EXPECT_EQ(Read32(file, at), 0u) << at;
    // Read back by an ordinary bitmap reader, the picture is the same (to the depth's colours).
    const QImage back(QString::fromStdString(path), "BMP");
    ASSERT_EQ(back.size(), QSize(3, 2));
    EXPECT_EQ(back.pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_EQ(back.pixel(1, 1), qRgb(0, 0, 0));
    if (c.bits >= 4) {
      EXPECT_EQ(back.pixel(0, 0), qRgb(255, 0, 0));
    }
  }
  // At 24 bits the first row in the file is the bottom row, blue-green-red, padded.
  const std::string file = kxw::test::ReadFile(folder / "six24.bmp");
  EXPECT_EQ(file.substr(54, 12),
            std::string("\xFF\xFF\xFF\x00\x00\x00\x80\x80\x80\x00\x00\x00", 12));
  EXPECT_EQ(file.substr(66, 3), std::string("\x00\x00\xFF", 3));
}

TEST(RenderCacheTest, TheGuardedWriterRefusesTinyAndHugeImages) {
  struct Case {
    QSize size;
    bool written;
  };
  // Mono images: the limits are checked before any pixel is converted.
  const Case cases[] = {{{499, 600}, false},
                        {{600, 499}, false},
                        {{500, 500}, true},
                        {{50001, 500}, false},
                        {{500, 50001}, false},
                        // 8000 x 4400 at 24 bits is more than 104,857,600 bytes of pixels.
                        {{8000, 4400}, false}};
  kxw::test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
    const std::string path = (folder / "cache.bmp").string();
    fs::remove(path);
    QImage image(c.size, QImage::Format_Mono);
    image.fill(1);
    EXPECT_EQ(WriteCacheBitmap(image, path, 24), c.written);
    EXPECT_EQ(fs::exists(path), c.written);
  }
  EXPECT_FALSE(WriteCacheBitmap(QImage(), (folder / "null.bmp").string(), 24));
}

TEST(RenderCacheTest, OnlyFilesAboveTheThresholdBecomeJpegCacheFiles) {
  struct Case {
    const char* name;
    SpreadImageKind kind;
    QSize size;
    int bits;
    bool cached;
  };
  const Case cases[] = {
      // 500 x 500 at 24 bits: 750,054 bytes > 512,000.
      {"fit image", SpreadImageKind::kFit, {500, 500}, 24, true},
      // At 8 bits: 251,078 bytes, it stays a bitmap.
      {"fit image on a 256-colour display", SpreadImageKind::kFit, {500, 500}, 8, false},
      // 600 x 560 at 24 bits: 1,008,054 bytes, not above 1,024,000.
      {"small maximum-zoom image", SpreadImageKind::kMaxZoom, {600, 560}, 24, false},
      {"maximum-zoom image", SpreadImageKind::kMaxZoom, {1200, 900}, 24, true},
      {"view below 500 pixels", SpreadImageKind::kFit, {800, 499}, 24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxw::test::TempFolder folder;
    // The folder is made again when it is missing.
    const RenderCacheSettings settings{(folder / "FKXWTemp").string(), c.bits};
    SpreadImages images;
    QImage& buffer = c.kind == SpreadImageKind::kFit ? images.fitBuffer : images.maxZoomImage;
    buffer = Solid(c.size.width(), c.size.height(), QColor(40, 120, 200));
    const CacheFile& cache =
        c.kind == SpreadImageKind::kFit ? images.fitCache : images.maxZoomCache;

    EXPECT_EQ(CacheSpreadImage(images, c.kind, 3, settings), c.cached);
    EXPECT_EQ(cache.present, c.cached);
    const std::string path = CacheFilePath(settings.tempFolder, 3, c.kind);
    if (c.cached) {
      EXPECT_EQ(cache.path, path);
      EXPECT_TRUE(IsJpeg(path));
      // It draws back into a buffer of the size it was written from.
      int width = 0, height = 0;
      ASSERT_TRUE(jpeg::ReadJPGFileInfo(path, width, height));
      EXPECT_EQ(QSize(width, height), c.size);
    }
  }
}

TEST(RenderCacheTest, AStaleMarkIsClearedWhenTheImageCannotBeCachedAgain) {
  kxw::test::TempFolder folder;
  const RenderCacheSettings settings{(folder / "FKXWTemp").string(), 24};
  SpreadImages images;
  images.fitBuffer = Solid(700, 600, Qt::white);
  ASSERT_TRUE(CacheSpreadImage(images, SpreadImageKind::kFit, 0, settings));
  images.fitBuffer = QImage();
  EXPECT_FALSE(CacheSpreadImage(images, SpreadImageKind::kFit, 0, settings));
  EXPECT_FALSE(images.fitCache.present);
  // Without a temporary folder nothing is written.
  images.fitBuffer = Solid(700, 600, Qt::white);
  EXPECT_FALSE(CacheSpreadImage(images, SpreadImageKind::kFit, 0, RenderCacheSettings{"", 24}));
}

// A cancelled spread never waits for its cache file: the bitmap write and the conversion
// stop between rows, and no cache file is marked.
TEST(RenderCacheTest, AWriteOrConversionAskedToStopEndsBetweenRows) {
  kxw::test::TempFolder folder;
  const RenderCacheSettings settings{(folder / "FKXWTemp").string(), 24};
  const QImage image = Solid(1500, 1200, Qt::white);
  int asked = 0;
  const StopWrite stopSoon = [&] { return ++asked > 3; };
  EXPECT_FALSE(WriteBitmapFile(image, (folder / "a.bmp").string(), 24, stopSoon));
  EXPECT_EQ(asked, 4);

  // The bitmap is written; the conversion is stopped after a few rows.
  SpreadImages images;
  images.maxZoomImage = image;
  asked = 0;
  const StopWrite stopInConversion = [&] { return ++asked > 1200 / 32 + 3; };
  EXPECT_FALSE(CacheSpreadImage(images, SpreadImageKind::kMaxZoom, 2, settings, stopInConversion));
  EXPECT_FALSE(images.maxZoomCache.present);
  EXPECT_FALSE(IsJpeg(CacheFilePath(settings.tempFolder, 2, SpreadImageKind::kMaxZoom)));
  EXPECT_LT(asked, 1200 / 32 + 1 + 1200 / 16) << "the conversion ran to its end";
}

}  // namespace
}  // namespace pagrin
