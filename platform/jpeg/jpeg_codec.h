// JPEG decoding and encoding over libjpeg. Every error of the library (a bad or cut-off
// file included) comes back as a false result; nothing ends the program.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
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
// The most pixels one decode gives (144 MiB at 24 bits): a larger picture is decoded at a
// smaller scale.
inline constexpr std::int64_t kMaxDecodedPixels = std::int64_t{48} << 20;

// Reads only the file's header: the picture's size in pixels. False for a file that is
// not a readable JPEG, and for one whose data cannot hold the picture it declares (the
// first scan of a Huffman-coded file takes at least one bit for every 8 x 8 block of its
// components, so a file of a few hundred bytes cannot hold 17000 x 17000 pixels).
bool ReadJpegSize(const std::string& path, int& width, int& height);

// How a picture is decoded: at the smallest scale n/8 (n = 1 to 8) that gives at least
// wantedWidth x wantedHeight pixels (the whole picture when either is 0), lowered until it
// gives at most maxPixels; `stop`, when given, is asked between rows and ends the decode.
struct DecodeOptions {
  int wantedWidth = 0;
  int wantedHeight = 0;
  std::int64_t maxPixels = kMaxDecodedPixels;
  std::function<bool()> stop;
};

// The n of the scale n/8 for a picture of width x height under those rules; 0 when even
// 1/8 gives more than maxPixels.
int ChooseScaleEighths(int width, int height, int wantedWidth, int wantedHeight,
                       std::int64_t maxPixels);

// Decodes the file, with rows in the order asked for, at the scale the options give.
// Grayscale, colour, CMYK (plain or inverted as Adobe writes it) and progressive files are
// read. A file that ends before its picture does, a corrupt header, data that cannot hold
// the picture (see ReadJpegSize), a picture too large even at 1/8, a progressive file of
// more than 500 scans, or a stop (asked while the scans are read too) gives false.
bool DecodeJpegFile(const std::string& path, RowOrder order, DecodedJpeg& picture,
                    const DecodeOptions& options = {});

// Writes the image as a baseline colour JPEG of the quality (1 to 100). `stop`, when given,
// is asked between rows and ends the write with false (no file is left).
bool EncodeJpegFile(const QImage& image, const std::string& path, int quality,
                    const std::function<bool()>& stop = {});

}  // namespace jpeg
