/*
 * Writes spread images as uncompressed Windows bitmap files and turns the large ones into JPEG
 * cache files. CacheSpreadImage picks the fit or maximum-zoom image, makes sure the temporary
 * folder exists, and writes through WriteCacheBitmap, which holds CacheBitmapLock and applies the
 * size limits. WriteCacheBitmap calls WriteBitmapFile, which builds the whole header and colour
 * table in memory and then streams the pixel rows bottom-up. Below 24 bits the image is first
 * reduced to a fixed colour table. The StopWrite callback is polled between rows so that a cancel
 * ends the write early.
 */
#include "reader/spreads/render_cache.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/jpeg/jpeg_files.h"
#include "reader/document/reader_state.h"
#include "reader/document/temp_folder.h"

namespace pagrin {
namespace {

constexpr int kMinCachedSide = 500;
constexpr int kMaxCachedSide = 50000;
constexpr std::uint64_t kMaxCachedPixelBytes = 104857600;
constexpr std::uintmax_t kFitThreshold = 512000;
constexpr std::uintmax_t kMaxZoomThreshold = 1024000;
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

// Rows are padded to a multiple of four bytes. At 24 bits and width 501: 12024 bits, then (12024 +
// 31) / 32 * 4 = 1504 bytes. The 64-bit arithmetic keeps width times bits from overflowing.
std::uint64_t RowBytes(int width, int bitsPerPixel) {
  return (static_cast<std::uint64_t>(bitsPerPixel) * static_cast<std::uint64_t>(width) + 31) / 32 *
         4;
}

std::uint64_t PixelBytes(const QImage& image, int bitsPerPixel) {
  return RowBytes(image.width(), bitsPerPixel) * static_cast<std::uint64_t>(image.height());
}

// Little-endian, low byte first, which is how the bitmap format stores its fields.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The colour table of a depth: black and white; the sixteen colours of the standard
// palette; a 6 x 6 x 6 colour cube followed by 40 grays.
QList<QRgb> ColourTable(int bitsPerPixel) {
  if (bitsPerPixel == 1) return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  if (bitsPerPixel == 4) {
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
  }
  // The 216 cube entries plus 40 grays fill all 256 entries of an 8-bit table. Gray i is (i + 1) *
  // 255 / 41, so the grays run from 6 to 248 and never repeat the cube's black or white.
  QList<QRgb> table;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) table.push_back(qRgb(r * 51, g * 51, b * 51));
  for (int i = 0; i < 40; ++i) {
    const int level = (i + 1) * 255 / 41;
    table.push_back(qRgb(level, level, level));
  }
  return table;
}

// Writes the rows from the bottom up; `fillRow` fills one file row of image row y.
template <typename FillRow>
bool WriteRows(std::FILE* file, const QImage& image, int bitsPerPixel, const StopWrite& stop,
               FillRow fillRow) {
  // The buffer is reused and zeroed before each row, because the 1- and 4-bit packers OR their
  // bits in and the padding bytes must stay zero.
  std::vector<std::uint8_t> row(RowBytes(image.width(), bitsPerPixel), 0);
  for (int y = image.height() - 1; y >= 0; --y) {
    // The stop callback is asked only on rows whose y is a multiple of 32. A stop returns false
    // and leaves a partly written file.
    if (stop && y % 32 == 0 && stop()) return false;
    std::fill(row.begin(), row.end(), 0);
    fillRow(y, row.data());
    if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) return false;
  }
  return true;
}

bool WritePixels(std::FILE* file, const QImage& image, int bitsPerPixel, const QList<QRgb>& table,
                 const StopWrite& stop) {
  const int width = image.width();
  if (bitsPerPixel == 24) {
    // RGB888, RGB32 and ARGB32 are read directly, and any other format is converted to RGB32
    // first. Bitmap rows store blue, green, red, so each pixel's bytes are reversed and alpha is
    // dropped.
    const QImage source = image.format() == QImage::Format_RGB888 ||
                                  image.format() == QImage::Format_RGB32 ||
                                  image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    return WriteRows(file, source, 24, stop, [&](int y, std::uint8_t* out) {
      const uchar* line = source.constScanLine(y);
      for (int x = 0; x < width; ++x, out += 3) {
        if (source.format() == QImage::Format_RGB888) {
          out[0] = line[3 * x + 2];
          out[1] = line[3 * x + 1];
          out[2] = line[3 * x];
        } else {
          const QRgb pixel = reinterpret_cast<const QRgb*>(line)[x];
          out[0] = static_cast<std::uint8_t>(qBlue(pixel));
          out[1] = static_cast<std::uint8_t>(qGreen(pixel));
          out[2] = static_cast<std::uint8_t>(qRed(pixel));
        }
      }
    });
  }
  // Colour-table depths: each pixel becomes its nearest table entry.
  const QImage indexed =
      image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
  return WriteRows(file, indexed, bitsPerPixel, stop, [&](int y, std::uint8_t* out) {
    const uchar* line = indexed.constScanLine(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t index = line[x];
      if (bitsPerPixel == 8) {
        out[x] = index;
      } else if (bitsPerPixel == 4) {
        // Two pixels share a byte, the even x in the high nibble: indices 3 and 10 at x 0 and 1
        // give 0x3A.
        out[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
      } else if (index != 0) {
        // Eight pixels share a byte, the leftmost in the top bit; index 0 (black) leaves its bit
        // clear.
        out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
  });
}

// Closes the file on each early return after fopen succeeded.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string CacheFilePath(const std::string& tempFolder, int spreadIndex, SpreadImageKind kind) {
  return tempFolder + "/FKXW" + std::to_string(spreadIndex) +
         (kind == SpreadImageKind::kFit ? "TMin.tmp" : "Tmax.tmp");
}

int BitmapBitsForDisplay(int displayDepth) {
  if (displayDepth <= 1) return 1;
  if (displayDepth <= 4) return 4;
  if (displayDepth <= 8) return 8;
  return 24;
}

// qobject_cast yields null when there is no application object or it is not a QGuiApplication, and
// then 24 bits are used.
int DisplayBitmapBits() {
  const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::primaryScreen()
                              : nullptr;
  return screen ? BitmapBitsForDisplay(screen->depth()) : 24;
}

bool WriteBitmapFile(const QImage& image, const std::string& path, int bitsPerPixel,
                     const StopWrite& stop) {
  if (image.isNull()) return false;
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24)
    return false;
  const QList<QRgb> table = bitsPerPixel == 24 ? QList<QRgb>() : ColourTable(bitsPerPixel);
  // A palette holds 2^bits entries of four bytes each: 8, 64 or 1024 bytes.
  const std::uint32_t paletteSize = bitsPerPixel == 24 ? 0 : (std::uint32_t{1} << bitsPerPixel) * 4;
  const std::uint64_t pixelBytes = PixelBytes(image, bitsPerPixel);
  const std::uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + paletteSize + pixelBytes;
  // The size fields are 32-bit, so a file that would need more is refused before anything is
  // opened.
  if (fileSize > 0xFFFFFFFFull) return false;

  std::vector<std::uint8_t> head;
  Put16(head, 0x4D42);  // "BM"
  Put32(head, static_cast<std::uint32_t>(fileSize));
  Put16(head, 0);
  Put16(head, 0);
  // Offset of the pixel data: 14 + 40 + the palette, for example 1078 at 8 bits.
  Put32(head, kFileHeaderSize + kInfoHeaderSize + paletteSize);
  Put32(head, kInfoHeaderSize);
  Put32(head, static_cast<std::uint32_t>(image.width()));
  // A positive height marks the rows as stored bottom-up, matching the order of WriteRows.
  Put32(head, static_cast<std::uint32_t>(image.height()));
  Put16(head, 1);
  Put16(head, static_cast<std::uint32_t>(bitsPerPixel));
  for (int i = 0; i < 6; ++i) Put32(head, 0);  // compression and the five fields after it
  for (qsizetype i = 0; i < static_cast<qsizetype>(paletteSize / 4); ++i) {
    // Palette entries are stored as blue, green, red and a zero byte.
    const QRgb colour = i < table.size() ? table[i] : qRgb(0, 0, 0);
    head.push_back(static_cast<std::uint8_t>(qBlue(colour)));
    head.push_back(static_cast<std::uint8_t>(qGreen(colour)));
    head.push_back(static_cast<std::uint8_t>(qRed(colour)));
    head.push_back(0);
  }

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  if (std::fwrite(head.data(), 1, head.size(), file.get()) != head.size()) return false;
  if (!WritePixels(file.get(), image, bitsPerPixel, table, stop)) return false;
  // release hands the file from the closer to this explicit fclose, whose result counts: a failure
  // to flush at close makes the write fail.
  return std::fclose(file.release()) == 0;
}

bool WriteCacheBitmap(const QImage& image, const std::string& path, int bitsPerPixel,
                      const StopWrite& stop) {
  // The lock is held for the whole write, so cache bitmaps are written one at a time and never
  // while CacheSpreadImage is preparing the folder.
  std::lock_guard guard(CacheBitmapLock());
  if (image.isNull()) return false;
  if (image.width() < kMinCachedSide || image.width() > kMaxCachedSide ||
      image.height() < kMinCachedSide || image.height() > kMaxCachedSide) {
    return false;
  }
  // The limit applies to the padded pixel data at the chosen depth. A 6000 x 6000 image needs
  // 108,000,000 bytes at 24 bits and is refused, but needs only 36,000,000 at 8 bits.
  if (PixelBytes(image, bitsPerPixel) > kMaxCachedPixelBytes) return false;
  return WriteBitmapFile(image, path, bitsPerPixel, stop);
}

bool CacheSpreadImage(SpreadImages& images, SpreadImageKind kind, int spreadIndex,
                      const RenderCacheSettings& settings, const StopWrite& stop) {
  const bool fit = kind == SpreadImageKind::kFit;
  CacheFile& cache = fit ? images.fitCache : images.maxZoomCache;
  const QImage& image = fit ? images.fitBuffer : images.maxZoomImage;
  // The mark is cleared first, so every failure below leaves this kind without a present cache
  // file.
  cache.present = false;
  if (settings.tempFolder.empty()) return false;
  {
    std::lock_guard guard(CacheBitmapLock());
    std::error_code error;
    // The check and the creation of the folder run under the same lock as the bitmap writes.
    if (!std::filesystem::is_directory(settings.tempFolder, error) &&
        !PrepareFolder(settings.tempFolder)) {
      return false;
    }
  }
  const std::string path = CacheFilePath(settings.tempFolder, spreadIndex, kind);
  if (!WriteCacheBitmap(image, path, settings.bitsPerPixel, stop)) return false;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // A file at or below the threshold stays a bitmap that is not marked present; an error reading
  // the size counts the same.
  if (error || size <= (fit ? kFitThreshold : kMaxZoomThreshold)) return false;
  // The same path is given as source and target, so the JPEG replaces the bitmap under its name.
  // The stop callback can end the conversion too.
  if (!jpeg::BmpToJpg(path, path, 100, stop)) return false;
  cache.path = path;
  cache.present = true;
  return true;
}

}  // namespace pagrin
