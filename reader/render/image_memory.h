// Pixel memory for page images: large pages may not fit in memory, so an image whose
// memory cannot be allocated is placed in a temporary file mapped into memory instead.
#pragma once

#include <QImage>

namespace pagrin {

// A new image of the size and format, all bytes zero: in memory when possible, else backed
// by an unnamed temporary file in the user's temporary folder (the file is gone when the
// image and its copies are). A null image when neither works or the size is not positive.
QImage AllocateImage(int width, int height, QImage::Format format);

// The temporary-file form of AllocateImage, always backed by a file.
QImage AllocateFileBackedImage(int width, int height, QImage::Format format);

}  // namespace pagrin
