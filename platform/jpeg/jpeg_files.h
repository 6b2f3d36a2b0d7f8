// The reader's JPEG helpers: the size of a JPEG page file, its pixels in device-independent
// bitmap order, the conversion of a cached bitmap file into a JPEG file and the drawing of
// a JPEG file into a buffer. A bad, cut-off or half-written file gives a failure result.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class QPainter;

namespace jpeg {

// True, with the picture's width and height in pixels (both above 0), for a file whose
// JPEG header can be read.
bool ReadJPGFileInfo(const std::string& path, int& width, int& height);

// The whole picture as 24-bit pixels in device-independent bitmap order: rows from the
// bottom row up, bytes blue, green, red, each row filled with zeros up to a multiple of
// four bytes. imageSize and byteCount both receive the buffer's size in bytes. Null (and
// zero sizes) when the file cannot be decoded completely. Give the buffer back with
// DeleteJPG_BYTE.
unsigned char* ReadJPG_BYTE(const std::string& path, int& width, int& height,
                            std::size_t& imageSize, std::size_t& byteCount);
void DeleteJPG_BYTE(unsigned char* buffer);

// Reads the bitmap file at sourcePath and writes it as a JPEG file of the quality (1 to
// 100) to destinationPath, which may be the same path: the destination is replaced only
// once the new file is complete. `stop`, when given, is asked between rows and ends the
// conversion with false, leaving the destination as it was.
bool BmpToJpg(const std::string& sourcePath, const std::string& destinationPath, int quality,
              const std::function<bool()>& stop = {});

// Draws the picture of the JPEG file at its own size with its top-left corner at the
// painter's origin. False when the file cannot be decoded or the painter is not active.
bool DrawJPGFileToDC(const std::string& path, QPainter& painter);

}  // namespace jpeg
