/*
 * Builds JPEG inputs for tests. QuarterPicture paints a four-colour picture, and EncodeTestJpeg
 * compresses any picture through libjpeg into an in-memory file of the chosen kind. The two With
 * functions rewrite the bytes of such a file into a malformed copy. WithDeclaredSize patches the
 * frame header. WithRepeatedFirstScan walks the marker segments and splices copies of the first
 * scan in before the end marker. The functions share no state, and each one returns a new string.
 */
#include "platform/jpeg/tests/jpeg_fixtures.h"

#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace jpeg::test {

QImage QuarterPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB888);
  QPainter painter(&picture);
  // Odd sizes give the extra row and column to the right and bottom quarters: width 5 gives
  // halfWidth 2, so the left quarters are 2 wide and the right ones 3.
  const int halfWidth = width / 2;
  const int halfHeight = height / 2;
  painter.fillRect(0, 0, halfWidth, halfHeight, kQuarterColours[0]);
  painter.fillRect(halfWidth, 0, width - halfWidth, halfHeight, kQuarterColours[1]);
  painter.fillRect(0, halfHeight, halfWidth, height - halfHeight, kQuarterColours[2]);
  painter.fillRect(halfWidth, halfHeight, width - halfWidth, height - halfHeight,
                   kQuarterColours[3]);
  return picture;
}

std::string EncodeTestJpeg(const QImage& picture, JpegKind kind) {
  // After conversion each pixel is three bytes in red, green, blue order, which the row loop reads
  // as source + 3 * x.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer, jpeg_mem_dest lets libjpeg allocate the output and report its length in
  // size; the bytes are copied out and the buffer freed with std::free at the end.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(rgb.width());
  info.image_height = static_cast<JDIMENSION>(rgb.height());
  // kColour and kProgressive both take the default case: three RGB components.
  switch (kind) {
    case JpegKind::kGray:
      info.input_components = 1;
      info.in_color_space = JCS_GRAYSCALE;
      break;
    case JpegKind::kCmyk:
      info.input_components = 4;
      info.in_color_space = JCS_CMYK;
      break;
    default:
      info.input_components = 3;
      info.in_color_space = JCS_RGB;
      break;
  }
  // jpeg_set_defaults reads in_color_space to choose the stored colour space, so it must come
  // after the switch.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  // Progression is set after the defaults, because jpeg_set_defaults clears any scan script.
  if (kind == JpegKind::kProgressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // Sized for the widest case, four samples per pixel (CMYK); gray uses the first sample per pixel
  // and RGB the first three.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(rgb.width()) * 4);
  while (info.next_scanline < info.image_height) {
    const uchar* source = rgb.constScanLine(static_cast<int>(info.next_scanline));
    for (int x = 0; x < rgb.width(); ++x) {
      const uchar* p = source + 3 * x;
      if (kind == JpegKind::kGray) {
        row[x] = static_cast<JSAMPLE>(qGray(p[0], p[1], p[2]));
      } else if (kind == JpegKind::kCmyk) {
        // Inverted ink without black: stored C, M, Y equal red, green, blue; K is 255.
        row[4 * x] = p[0];
        row[4 * x + 1] = p[1];
        row[4 * x + 2] = p[2];
        row[4 * x + 3] = 255;
      } else {
        row[3 * x] = p[0];
        row[3 * x + 1] = p[1];
        row[3 * x + 2] = p[2];
      }
    }
    // libjpeg takes an array of row pointers; one row per call, and each call advances
    // next_scanline.
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // Copied before the compressor is destroyed and the buffer freed, since size and buffer are only
  // valid until then.
  std::string file(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return file;
}

// Patches the first SOF0, SOF1 or SOF2 marker found from byte 2 on, past the start-of-image
// marker, and returns the file unchanged when there is none. The bound i + 9 < size keeps all four
// written bytes inside the string. Sizes are written big-endian in 16 bits: height 300 becomes
// 0x01, 0x2C.
std::string WithDeclaredSize(std::string jpeg, int width, int height) {
  // The frame header (SOF0 to SOF2): marker, length (2), precision (1), height (2), width (2).
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(jpeg[at]); };
    if (byte(i) != 0xFF || byte(i + 1) < 0xC0 || byte(i + 1) > 0xC2) continue;
    jpeg[i + 5] = static_cast<char>(height >> 8);
    jpeg[i + 6] = static_cast<char>(height & 0xFF);
    jpeg[i + 7] = static_cast<char>(width >> 8);
    jpeg[i + 8] = static_cast<char>(width & 0xFF);
    break;
  }
  return jpeg;
}

// Walks the marker segments from byte 2. On the end-of-image marker (0xD9) it returns the bytes
// before that marker, then `times` copies of the first scan (header and coded data), then the
// marker. The file comes back unchanged when a segment boundary is not 0xFF, when the walk runs
// off the data, or when times is 0 or less.
std::string WithRepeatedFirstScan(const std::string& jpeg, int times) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(jpeg[at]); };
  // Segments from the start-of-image marker on; a scan's coded data runs to the next
  // marker that is neither a stuffed 0xFF nor a restart marker.
  std::string firstScan;
  std::size_t at = 2;
  while (at + 1 < jpeg.size() && byte(at) == 0xFF) {
    if (byte(at + 1) == 0xD9) {
      std::string repeated = jpeg.substr(0, at);
      for (int i = 0; i < times; ++i) repeated += firstScan;
      return repeated + jpeg.substr(at);
    }
    if (at + 3 >= jpeg.size()) break;
    // The segment ends 2 bytes past its start plus its big-endian length: a segment at 20 with
    // length bytes 0x00 0x0C ends at 20 + 2 + 12 = 34.
    std::size_t end = at + 2 + (static_cast<std::size_t>(byte(at + 2)) << 8 | byte(at + 3));
    if (byte(at + 1) == 0xDA) {
      // Stops at 0xFF followed by a byte that is neither 0x00 (a stuffed byte) nor 0xD0 to 0xD7
      // (restart markers, matched by masking with 0xF8).
      while (end + 1 < jpeg.size() &&
             !(byte(end) == 0xFF && byte(end + 1) != 0 && (byte(end + 1) & 0xF8) != 0xD0))
        ++end;
      // Only the first scan is kept; later scans are only stepped over.
      if (firstScan.empty()) firstScan = jpeg.substr(at, end - at);
    }
    at = end;
  }
  return jpeg;
}

}  // namespace jpeg::test
