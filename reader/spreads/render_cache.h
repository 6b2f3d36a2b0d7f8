// The render cache: spread images kept as files in the reader's temporary folder, so that a
// spread shown again is drawn from one JPEG file instead of decoding its pages again. The
// fit image of every spread that a worker rendered and the maximum-zoom image of the
// spreads that have been on display are kept.
//
// An image is first written as a Windows bitmap file at the display's bit depth; a file
// above the size threshold of its kind is then converted into a JPEG file in place, and
// only then counts as the spread's cache file. Smaller files stay bitmaps and are not used.
#pragma once

#include <QImage>
#include <functional>
#include <string>

#include "reader/pages/spread_images.h"

namespace pagrin {

// Where and how the cache files of a document are written.
struct RenderCacheSettings {
  std::string tempFolder;  // the reader's temporary folder (ReaderState::TempFolder)
  int bitsPerPixel = 24;   // of the bitmap files: BitmapBitsForDisplay of the display
};

// "<folder>/FKXW<i>TMin.tmp" for the fit image, "<folder>/FKXW<i>Tmax.tmp" for the
// maximum-zoom image of spread i.
std::string CacheFilePath(const std::string& tempFolder, int spreadIndex, SpreadImageKind kind);

// The bits per pixel of a bitmap file for a display of `displayDepth` bits a pixel (planes
// times bits): at most 1 gives 1, at most 4 gives 4, at most 8 gives 8, more gives 24.
int BitmapBitsForDisplay(int displayDepth);
// The same for the primary screen (24 without one). Main thread only.
int DisplayBitmapBits();

// Asked between the rows of a long write: true ends it (with false).
using StopWrite = std::function<bool()>;

// Writes the image as a bitmap file (rows from the bottom, a colour table for 1, 4 and 8
// bits), replacing the file. No size limits and no lock: also the clipping's writer.
// False for a null image, a depth other than 1, 4, 8 and 24, a file that cannot be
// written, or a stop.
bool WriteBitmapFile(const QImage& image, const std::string& path, int bitsPerPixel,
                     const StopWrite& stop = {});

// The guarded writer of the cache files: WriteBitmapFile under CacheBitmapLock, refusing
// images below 500 or above 50,000 pixels in either direction and pixel data above
// 104,857,600 bytes.
bool WriteCacheBitmap(const QImage& image, const std::string& path, int bitsPerPixel,
                      const StopWrite& stop = {});

// After a render: writes the image of `kind` as the spread's cache file (creating the
// folder when it is missing) and converts it to JPEG when the bitmap file is larger than
// 512,000 bytes (fit image) or 1,024,000 bytes (maximum-zoom image). Only a converted file
// marks the cache file present, with its path; otherwise the mark is cleared. True when
// the cache file is present. `stop` (the spread's cancel field) ends the bitmap write and
// the conversion between rows, so that a cancelled spread never waits for a long write.
bool CacheSpreadImage(SpreadImages& images, SpreadImageKind kind, int spreadIndex,
                      const RenderCacheSettings& settings, const StopWrite& stop = {});

}  // namespace pagrin
