// Pixel memory for page images: large pages may not fit in memory, so an image whose
// memory cannot be allocated is placed in a temporary file mapped into memory instead.
#pragma once

#include <QImage>
#include <cstdint>

namespace pagrin {

// The most pixel bytes one image may take, in memory or in its temporary file: a larger
// image is refused. The spread's maximum-zoom image, the largest the reader makes, is kept
// within it by lowering the maximum zoom factor to what fits (BoundZoomFactor).
inline constexpr std::int64_t kImageBudgetBytes = std::int64_t{512} << 20;

// A new image of the size and format, all bytes zero: in memory when possible, else backed
// by an unnamed temporary file in the user's temporary folder (the file is gone when the
// image and its copies are). A null image when neither works, the size is not positive or
// the pixel rows would take more than kImageBudgetBytes.
QImage AllocateImage(int width, int height, QImage::Format format);

// The temporary-file form of AllocateImage, always backed by a file.
QImage AllocateFileBackedImage(int width, int height, QImage::Format format);

// Sets the process' allocator to keep the memory of freed page images and decoder buffers
// for the next ones (blocks up to kReusedBlockBytes come from its heap, and up to
// kKeptFreeBytes of free heap stay with the process) instead of mapping fresh memory for
// each and handing it back at once: every fresh page of memory costs a fault, and the
// faults of threads that decode and draw at the same time wait for each other. The
// reader calls it once at its start, before other threads run. False when the allocator
// refused.
inline constexpr int kReusedBlockBytes = 32 << 20;
inline constexpr int kKeptFreeBytes = 32 << 20;
bool KeepFreedImageMemory();

}  // namespace pagrin
