/*
 * Checks that AllocateImage and AllocateFileBackedImage give zero-filled images in 24-bit, 8-bit
 * indexed and 1-bit formats, and a null image for a zero or negative size. It also checks that the
 * file-backed image adds nothing to the temp folder and that a copy of it survives the original
 * being freed. Finally it checks that images made after KeepFreedImageMemory still start zeroed.
 */
#include "reader/render/image_memory.h"

#include <gtest/gtest.h>

#include <QColor>
#include <filesystem>

#include "platform/win/user_paths.h"

namespace pagrin {
namespace {

// Scans each row up to bytesPerLine rather than the pixel width, so the padding bytes after the
// last pixel must be zero as well.
bool AllZero(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (qsizetype i = 0; i < image.bytesPerLine(); ++i) {
      if (row[i] != 0) return false;
    }
  }
  return true;
}

// Counts entries of every kind in the folder, not only regular files.
std::size_t FilesIn(const std::string& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

TEST(ImageMemoryTest, ImagesStartZeroed) {
  for (QImage::Format format :
       {QImage::Format_BGR888, QImage::Format_Indexed8, QImage::Format_Mono}) {
    const QImage memory = AllocateImage(33, 7, format);
    ASSERT_FALSE(memory.isNull());
    EXPECT_TRUE(AllZero(memory));
    const QImage file = AllocateFileBackedImage(33, 7, format);
    ASSERT_FALSE(file.isNull());
    // File-backed rows are padded to a multiple of 4 bytes: 33 pixels take 99 bytes in BGR888
    // (stride 100), 33 in Indexed8 (36) and 5 in Mono (8).
    EXPECT_EQ(file.bytesPerLine() % 4, 0);
    EXPECT_TRUE(AllZero(file));
  }
  EXPECT_TRUE(AllocateImage(0, 7, QImage::Format_BGR888).isNull());
  EXPECT_TRUE(AllocateFileBackedImage(7, -1, QImage::Format_BGR888).isNull());
}

TEST(ImageMemoryTest, FileBackedImageIsUsableAndLeavesNoFileBehind) {
  const std::string temp = win::TempDir();
  ASSERT_FALSE(temp.empty());
  const std::size_t before = FilesIn(temp);
  QImage copy;
  {
    QImage image = AllocateFileBackedImage(300, 200, QImage::Format_BGR888);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(FilesIn(temp), before);  // the file has no name
    image.fill(QColor(10, 20, 30));
    EXPECT_EQ(image.pixel(299, 199), qRgb(10, 20, 30));
    copy = image;
    copy.setPixel(0, 0, qRgb(1, 2, 3));  // the copy detaches into memory
    // The original still reads the fill, so the write went only to the copy's own pixels.
    EXPECT_EQ(image.pixel(0, 0), qRgb(10, 20, 30));
  }
  // The file-backed image is gone here, yet the copy keeps both its own pixel and the fill it
  // copied.
  EXPECT_EQ(copy.pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(copy.pixel(5, 5), qRgb(10, 20, 30));
  EXPECT_EQ(FilesIn(temp), before);
}

// The allocator takes both settings (a block size above what it allows is refused), and
// images made and freed afterwards are as before.
TEST(ImageMemoryTest, FreedMemoryIsKeptForTheNextImages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' allocators have no such settings.
  KeepFreedImageMemory();
#else
  ASSERT_TRUE(KeepFreedImageMemory());
#endif
  for (const QSize size : {QSize(750, 1000), QSize(1600, 1000), QSize(3000, 4000)}) {
    SCOPED_TRACE(size.width());
    for (int round = 0; round < 2; ++round) {
      QImage image = AllocateImage(size.width(), size.height(), QImage::Format_BGR888);
      ASSERT_FALSE(image.isNull());
      // This is the last byte of the last row, for example byte 2249 of a 750-wide row. In round
      // two a white image of the same size was just freed, so a zero here shows the new image is
      // zeroed again.
      EXPECT_EQ(image.constScanLine(size.height() - 1)[size.width() * 3 - 1], 0);
      image.fill(Qt::white);
    }
  }
}

}  // namespace
}  // namespace pagrin
