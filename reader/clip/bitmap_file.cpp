/*
 * Writes a QImage as an uncompressed 24-bit Windows bitmap. The image is converted to RGB888, and
 * a 54-byte header is built in little-endian byte order. The pixel rows are then written from the
 * bottom row up, with each pixel swapped to blue, green, red order and each row padded to a
 * multiple of four bytes. If the file cannot be opened, nothing is written; if a write fails, the
 * partly written file is deleted.
 */
#include "reader/clip/bitmap_file.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace pagrin {
namespace {

// The 14-byte file header plus the 40-byte info header, which is also the pixel data's offset in
// the file.
constexpr std::uint32_t kHeadersSize = 14 + 40;

// Low byte first, as the bitmap format requires.
void Put16(std::vector<char>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8));
}

void Put32(std::vector<char>& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
}

}  // namespace

bool WriteBitmapFile(const QImage& image, const std::string& path) {
  if (image.isNull()) return false;
  const QImage pixels = image.convertToFormat(QImage::Format_RGB888);
  const auto width = static_cast<std::uint32_t>(pixels.width());
  const auto height = static_cast<std::uint32_t>(pixels.height());
  // Each row is padded to a whole number of 32-bit words. For example, width 5 gives 120 bits, so
  // (120+31)/32 = 4 words = 16 bytes: 15 pixel bytes plus 1 padding byte.
  const std::uint64_t rowBytes = ((24ull * width + 31) / 32) * 4;
  const std::uint64_t dataBytes = rowBytes * height;
  // The total file size must fit the header's 32-bit size field.
  if (kHeadersSize + dataBytes > UINT32_MAX) return false;

  std::vector<char> header;
  header.reserve(kHeadersSize);
  Put16(header, 0x4D42);  // "BM"
  Put32(header, static_cast<std::uint32_t>(kHeadersSize + dataBytes));
  Put16(header, 0);
  Put16(header, 0);
  Put32(header, kHeadersSize);
  Put32(header, 40);
  Put32(header, width);
  Put32(header, height);  // positive: rows from the bottom
  Put16(header, 1);       // planes
  Put16(header, 24);      // bits per pixel
  for (int field = 0; field < 6; ++field) Put32(header, 0);  // compression and the rest

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  // The row is zeroed once; only the first 3*width bytes are overwritten for each row, so the
  // padding bytes stay zero.
  std::vector<char> row(rowBytes, 0);
  // The loop also stops as soon as a write fails.
  for (int y = pixels.height() - 1; y >= 0 && out; --y) {
    const uchar* source = pixels.constScanLine(y);
    for (std::uint32_t x = 0; x < width; ++x) {  // red, green, blue -> blue, green, red
      row[3 * x] = static_cast<char>(source[3 * x + 2]);
      row[3 * x + 1] = static_cast<char>(source[3 * x + 1]);
      row[3 * x + 2] = static_cast<char>(source[3 * x]);
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  out.close();
  // Closing flushes the stream, so a failure during the final flush is caught here too.
  if (!out) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace pagrin
