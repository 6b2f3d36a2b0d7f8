// JPEG decoding and encoding over libjpeg. Every error of the library (a bad or cut-off
// file included) comes back as a false result; nothing ends the program.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace jpeg {

enum class RowOrder { kTopDown, kBottomUp };

// A decoded picture: 24-bit pixels, bytes blue, green, red; each row filled with zeros up
// to a multiple of four bytes.
struct DecodedJpeg {
  std::unique_ptr<std::uint8_t[]> pixels;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;  // bytes a row
  std::size_t size = 0;    // stride x height
};

// The largest picture decoded, in bytes of 24-bit pixels.
inline constexpr std::size_t kMaxDecodedBytes = std::size_t{1} << 30;

// Reads only the file's header: the picture's size in pixels. False for a file that is
// not a readable JPEG.
bool ReadJpegSize(const std::string& path, int& width, int& height);

// Decodes the whole file, with rows in the order asked for. Grayscale, colour, CMYK (plain
// or inverted as Adobe writes it) and progressive files are read. A file that ends before
// its picture does, a corrupt header or a picture above kMaxDecodedBytes gives false.
bool DecodeJpegFile(const std::string& path, RowOrder order, DecodedJpeg& picture);

// Writes the image as a baseline colour JPEG of the quality (1 to 100).
bool EncodeJpegFile(const QImage& image, const std::string& path, int quality);

}  // namespace jpeg
