#include "reader/render/image_memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/win/user_paths.h"

namespace pagrin {
namespace {

struct FileMapping {
  void* address = nullptr;
  std::size_t length = 0;
  int fd = -1;
};

void ReleaseMapping(void* info) {
  auto* mapping = static_cast<FileMapping*>(info);
  munmap(mapping->address, mapping->length);
  close(mapping->fd);
  delete mapping;
}

// Rows are filled up to a multiple of four bytes, as QImage expects of outside memory.
std::int64_t RowBytes(int width, QImage::Format format) {
  const int bits = QImage::toPixelFormat(format).bitsPerPixel();
  return (static_cast<std::int64_t>(width) * bits + 31) / 32 * 4;
}

// A positive size whose rows fit the budget (and a row the int that QImage counts in).
bool WithinBudget(int width, int height, QImage::Format format) {
  if (width <= 0 || height <= 0 || format == QImage::Format_Invalid) return false;
  const std::int64_t rowBytes = RowBytes(width, format);
  return rowBytes <= std::numeric_limits<int>::max() && rowBytes <= kImageBudgetBytes / height;
}

// An unnamed file in the temporary folder, open for reading and writing; -1 on failure.
int OpenUnnamedTempFile() {
  std::string folder = win::TempDir();
  if (folder.empty()) return -1;
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/DJVXXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

}  // namespace

QImage AllocateImage(int width, int height, QImage::Format format) {
  if (!WithinBudget(width, height, format)) return {};
  QImage image(width, height, format);
  if (!image.isNull()) {
    std::memset(image.bits(), 0, static_cast<std::size_t>(image.sizeInBytes()));
    return image;
  }
  return AllocateFileBackedImage(width, height, format);
}

QImage AllocateFileBackedImage(int width, int height, QImage::Format format) {
  if (!WithinBudget(width, height, format)) return {};
  const std::int64_t rowBytes = RowBytes(width, format);
  const std::int64_t total = rowBytes * height;

  const int fd = OpenUnnamedTempFile();
  if (fd < 0) return {};
  // Reserve the blocks now, so that a full disk fails here and not at a later write.
  if (posix_fallocate(fd, 0, static_cast<off_t>(total)) != 0) {
    close(fd);
    return {};
  }
  void* address =
      mmap(nullptr, static_cast<std::size_t>(total), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) {
    close(fd);
    return {};
  }
  auto* mapping = new FileMapping{address, static_cast<std::size_t>(total), fd};
  QImage image(static_cast<uchar*>(address), width, height, static_cast<qsizetype>(rowBytes),
               format, &ReleaseMapping, mapping);
  if (image.isNull()) ReleaseMapping(mapping);
  return image;
}

bool KeepFreedImageMemory() {
  const bool reused = mallopt(M_MMAP_THRESHOLD, kReusedBlockBytes) != 0;
  const bool kept = mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes) != 0;
  return reused && kept;
}

}  // namespace pagrin
