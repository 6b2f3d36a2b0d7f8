/*
 * Checks the page-file helpers and the codec against JPEG files built by the test fixtures and
 * written to a temporary folder. Each kind (gray, colour, CMYK, progressive) is read back for its
 * size, as bottom-up pixels and by drawing, with the colours at the centres of the four quarters
 * matched within a tolerance. Further tests feed damaged files, convert bitmaps in place, make
 * conversions fail, declare sizes the data cannot hold, check the choice of scale, and stop
 * decodes, one of them of a file with thousands of scans.
 */
#include "platform/jpeg/jpeg_files.h"

#include "platform/jpeg/jpeg_codec.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/jpeg/tests/jpeg_fixtures.h"
#include "tests/support/bytes_read.h"
#include "tests/support/test_folder.h"

namespace jpeg {
namespace {

using kxw::test::BytesReadSoFar;
using test::JpegKind;

constexpr int kWidth = 30;  // 90 bytes of pixels, so each row carries 2 bytes of filling
constexpr int kHeight = 20;
// 30 pixels of 3 bytes are 90 bytes, rounded up to the next multiple of four: 92.
constexpr std::size_t kStride = 92;

// JPEG coding is lossy, so each channel is matched within 24 rather than exactly.
bool Near(int a, int b) { return std::abs(a - b) <= 24; }

// The colour of a pixel of a buffer in device-independent bitmap order, by picture row
// counted from the top.
QColor BufferPixel(const unsigned char* buffer, int x, int pictureRow) {
  // Rows are stored bottom first, so picture row 0 is buffer row kHeight - 1, and bytes run blue,
  // green, red, hence red is p[2].
  const unsigned char* p =
      buffer + kStride * static_cast<std::size_t>(kHeight - 1 - pictureRow) + 3 * x;
  return QColor(p[2], p[1], p[0]);
}

// Checks the four quarters (centre pixels) against the expected colours, gray for the
// gray kind.
void ExpectQuarters(const std::function<QColor(int x, int y)>& pixel, bool gray) {
  // For 30 × 20 the centres are x 7 or 22 and y 5 or 15; quarter % 2 picks the column and quarter
  // / 2 the row, so quarters 0 and 1 are the top half.
  const int xs[2] = {kWidth / 4, 3 * kWidth / 4};
  const int ys[2] = {kHeight / 4, 3 * kHeight / 4};
  for (int quarter = 0; quarter < 4; ++quarter) {
    QColor expected = test::kQuarterColours[quarter];
    if (gray) {
      // A gray file keeps only brightness, so the expected colour is its qGray value in all three
      // channels.
      const int g = qGray(expected.rgb());
      expected = QColor(g, g, g);
    }
    const QColor actual = pixel(xs[quarter % 2], ys[quarter / 2]);
    EXPECT_TRUE(Near(actual.red(), expected.red()) && Near(actual.green(), expected.green()) &&
                Near(actual.blue(), expected.blue()))
        << "quarter " << quarter << ": got " << actual.name().toStdString() << ", expected "
        << expected.name().toStdString();
  }
}

class JpegFilesTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const auto path = folder_ / name;
    kxw::test::WriteFile(path, bytes);
    return path.string();
  }
  kxw::test::TempFolder folder_;
};

struct KindCase {
  const char* name;
  JpegKind kind;
  bool gray;
};

// Every kind the decoding tests go through; gray marks the one whose colours come back as shades
// of gray.
const KindCase kKinds[] = {
    {"gray", JpegKind::kGray, true},
    {"colour", JpegKind::kColour, false},
    {"cmyk", JpegKind::kCmyk, false},
    {"progressive", JpegKind::kProgressive, false},
};

TEST_F(JpegFilesTest, EveryKindDecodesBottomUpBgrWithFilledRows) {
  const QImage picture = test::QuarterPicture(kWidth, kHeight);
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(std::string(c.name) + ".jpg", EncodeTestJpeg(picture, c.kind));

    int width = 0;
    int height = 0;
    ASSERT_TRUE(ReadJPGFileInfo(path, width, height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);

    std::size_t imageSize = 0;
    std::size_t byteCount = 0;
    unsigned char* buffer = ReadJPG_BYTE(path, width, height, imageSize, byteCount);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_EQ(byteCount, kStride * kHeight);
    EXPECT_EQ(imageSize, byteCount);
    for (int row = 0; row < kHeight; ++row) {
      // Bytes 90 and 91 of each row follow the 30 pixels and must be zero.
      EXPECT_EQ(buffer[kStride * row + 90], 0);
      EXPECT_EQ(buffer[kStride * row + 91], 0);
    }
    ExpectQuarters([&](int x, int y) { return BufferPixel(buffer, x, y); }, c.gray);
    DeleteJPG_BYTE(buffer);

    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
      QPainter painter(&target);
      ASSERT_TRUE(DrawJPGFileToDC(path, painter));
    }
    ExpectQuarters([&](int x, int y) { return target.pixelColor(x, y); }, c.gray);
  }
}

TEST_F(JpegFilesTest, DamagedFilesGiveErrorsNotCrashes) {
  const std::string whole = EncodeTestJpeg(test::QuarterPicture(64, 64), JpegKind::kColour);
  const std::string progressive =
      EncodeTestJpeg(test::QuarterPicture(64, 64), JpegKind::kProgressive);
  // Cut inside the compressed picture, after the header.
  const auto halfWritten = [](const std::string& file) {
    // Keeps everything up to the marker and half of what follows, so the file ends partway through
    // the compressed data.
    const std::size_t scan = file.find("\xFF\xDA");
    return file.substr(0, scan + (file.size() - scan) / 2);
  };
  std::string noSize = whole;
  // Zero the picture's height in the frame header: the library refuses an empty picture.
  const std::size_t frame = noSize.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  noSize[frame + 5] = 0;
  noSize[frame + 6] = 0;

  struct Case {
    const char* name;
    std::string bytes;
    bool headerReadable;
  };
  // headerReadable is whether the size can still be read; every case, readable header or not, must
  // fail to decode and to draw.
  const std::vector<Case> cases = {
      {"half written", halfWritten(whole), true},
      {"half written progressive", halfWritten(progressive), true},
      {"end marker missing", whole.substr(0, whole.size() - 2), true},
      {"cut inside the header", whole.substr(0, 40), false},
      {"start marker only", "\xFF\xD8", false},
      {"empty", "", false},
      {"not a jpeg", "GIF89a this is something else entirely", false},
      {"empty picture", noSize, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("damaged.jpg", c.bytes);
    int width = -1;
    int height = -1;
    EXPECT_EQ(ReadJPGFileInfo(path, width, height), c.headerReadable);

    // Nonzero starting sizes show that a failed ReadJPG_BYTE sets both back to 0.
    std::size_t imageSize = 7;
    std::size_t byteCount = 7;
    EXPECT_EQ(ReadJPG_BYTE(path, width, height, imageSize, byteCount), nullptr);
    EXPECT_EQ(byteCount, 0u);
    EXPECT_EQ(imageSize, 0u);

    QImage target(64, 64, QImage::Format_RGB32);
    QPainter painter(&target);
    EXPECT_FALSE(DrawJPGFileToDC(path, painter));
  }

  int width = 0;
  int height = 0;
  EXPECT_FALSE(ReadJPGFileInfo((folder_ / "missing.jpg").string(), width, height));
}

TEST_F(JpegFilesTest, DrawingNeedsAnActivePainter) {
  const std::string path =
      Write("colour.jpg", EncodeTestJpeg(test::QuarterPicture(8, 8), JpegKind::kColour));
  QPainter inactive;
  EXPECT_FALSE(DrawJPGFileToDC(path, inactive));
}

TEST_F(JpegFilesTest, BitmapConvertedInPlaceDrawsBackAtItsSize) {
  struct Case {
    const char* name;
    QImage::Format format;
  };
  for (const Case& c :
       {Case{"24-bit", QImage::Format_RGB888}, Case{"8-bit", QImage::Format_Indexed8}}) {
    SCOPED_TRACE(c.name);
    const QImage picture = test::QuarterPicture(kWidth, kHeight).convertToFormat(c.format);
    const std::string path = (folder_ / "FKXW0TMin.tmp").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "BMP"));

    // Source and destination are one path: the bitmap is replaced by the JPEG only once the JPEG
    // is complete.
    ASSERT_TRUE(BmpToJpg(path, path, 100));
    EXPECT_EQ(kxw::test::ReadFile(path).substr(0, 2), "\xFF\xD8");
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ReadJPGFileInfo(path, width, height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);

    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    {
      QPainter painter(&target);
      ASSERT_TRUE(DrawJPGFileToDC(path, painter));
    }
    ExpectQuarters([&](int x, int y) { return target.pixelColor(x, y); }, false);
  }
  // Only the converted file is left in the folder: no temporary file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(JpegFilesTest, FailedConversionLeavesTheDestinationAlone) {
  const std::string destination = Write("keep.jpg", "old contents");
  EXPECT_FALSE(BmpToJpg((folder_ / "missing.bmp").string(), destination, 100));
  const std::string notBitmap = Write("not.bmp", "BM but not really a bitmap");
  EXPECT_FALSE(BmpToJpg(notBitmap, destination, 100));
  EXPECT_EQ(kxw::test::ReadFile(destination), "old contents");

  const QImage picture = test::QuarterPicture(8, 8);
  const std::string bitmap = (folder_ / "small.bmp").string();
  ASSERT_TRUE(picture.save(QString::fromStdString(bitmap), "BMP"));
  // With no such folder the temporary file beside the destination cannot be created, so the
  // conversion fails.
  EXPECT_FALSE(BmpToJpg(bitmap, (folder_ / "no" / "such" / "folder.jpg").string(), 100));
}

// A file of a few hundred bytes that declares a huge picture cannot hold it: it is refused
// at its header, before anything is decoded.
TEST_F(JpegFilesTest, AFileTooSmallForTheSizeItDeclaresIsRefused) {
  const std::string small = EncodeTestJpeg(test::QuarterPicture(16, 16), JpegKind::kGray);
  ASSERT_LT(small.size(), 1000u);
  // Gray at 17000 × 17000 is 2125 × 2125 = 4515625 blocks, needing over 560000 bytes at one bit
  // each, while the file holds under 1000 bytes, that is under 8000 bits.
  const std::string huge = Write("huge.jpg", test::WithDeclaredSize(small, 17000, 17000));
  int width = 0;
  int height = 0;
  EXPECT_FALSE(ReadJPGFileInfo(huge, width, height));
  DecodedJpeg picture;
  EXPECT_FALSE(DecodeJpegFile(huge, RowOrder::kTopDown, picture));
  EXPECT_EQ(picture.pixels, nullptr);
  // The same data declaring a size it can hold is read.
  const std::string fits = Write("fits.jpg", test::WithDeclaredSize(small, 24, 24));
  EXPECT_TRUE(ReadJPGFileInfo(fits, width, height));
  EXPECT_EQ(width, 24);
}

struct ScaleCase {
  const char* name;
  int width, height, wantedWidth, wantedHeight;
  std::int64_t maxPixels;
  int eighths;
};

TEST(JpegScale, TheSmallestEighthThatGivesTheWantedSizeWithinThePixelBound) {
  // For 2000 × 1600, 1/8 gives 250 × 200, so asking 251 needs 2/8, and 600 × 480 needs 3/8 (750 ×
  // 600) since 2/8 gives only 500 × 400. For 17000 × 17000 at 8000, 4/8 gives 8500², above 48 Mi
  // pixels, so it drops to 3/8 (6375², about 40.6 million). At 65000, even 1/8 is 8125² = 66015625
  // pixels, above 50 Mi, giving 0.
  const ScaleCase cases[] = {
      {"whole picture", 2000, 1600, 0, 0, kMaxDecodedPixels, 8},
      {"an eighth is enough", 2000, 1600, 250, 200, kMaxDecodedPixels, 1},
      {"just above an eighth", 2000, 1600, 251, 200, kMaxDecodedPixels, 2},
      {"three eighths", 2000, 1600, 600, 480, kMaxDecodedPixels, 3},
      {"more than the picture", 2000, 1600, 4000, 3200, kMaxDecodedPixels, 8},
      {"the fit of a huge page", 17000, 17000, 757, 1072, kMaxDecodedPixels, 1},
      {"a huge page zoomed is bounded", 17000, 17000, 8000, 8000, kMaxDecodedPixels, 3},
      {"too large even at an eighth", 65000, 65000, 100, 100, std::int64_t{50} << 20, 0},
      {"no picture", 0, 10, 0, 0, kMaxDecodedPixels, 0},
  };
  for (const ScaleCase& c : cases) {
    EXPECT_EQ(ChooseScaleEighths(c.width, c.height, c.wantedWidth, c.wantedHeight, c.maxPixels),
              c.eighths)
        << c.name;
  }
}

TEST_F(JpegFilesTest, APictureIsDecodedAtTheScaleAskedForAndCanBeStopped) {
  const QImage quarters = test::QuarterPicture(400, 320);
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(std::string(c.name) + ".jpg", EncodeTestJpeg(quarters, c.kind));
    DecodedJpeg picture;
    DecodeOptions options;
    options.wantedWidth = 100;
    options.wantedHeight = 80;
    // 1/8 of 400 × 320 is 50 × 40, short of 100 × 80, while 2/8 gives exactly 100 × 80.
    ASSERT_TRUE(DecodeJpegFile(path, RowOrder::kTopDown, picture, options));
    EXPECT_EQ(picture.width, 100);  // 2/8
    EXPECT_EQ(picture.height, 80);
    const QImage image(picture.pixels.get(), picture.width, picture.height,
                       static_cast<qsizetype>(picture.stride), QImage::Format_BGR888);
    for (int quarter = 0; quarter < 4; ++quarter) {
      QColor expected = test::kQuarterColours[quarter];
      if (c.gray)
        expected = QColor(qGray(expected.rgb()), qGray(expected.rgb()), qGray(expected.rgb()));
      // Centres of the quarters of 100 × 80: x 25 or 75, y 20 or 60.
      const QColor actual = image.pixelColor(25 + 50 * (quarter % 2), 20 + 40 * (quarter / 2));
      EXPECT_TRUE(Near(actual.red(), expected.red()) && Near(actual.green(), expected.green()) &&
                  Near(actual.blue(), expected.blue()))
          << "quarter " << quarter;
    }

    int asked = 0;
    // The stop answers false twice, then true; asked ending at exactly 3 shows the decode ends at
    // the first true without asking again.
    options.stop = [&] { return ++asked > 2; };
    EXPECT_FALSE(DecodeJpegFile(path, RowOrder::kTopDown, picture, options));
    EXPECT_EQ(asked, 3);
  }
}

// A hostile progressive file repeats a scan thousands of times; each costs a pass over every
// block of the picture, all read before the first row comes out.
TEST_F(JpegFilesTest, AFileOfCountlessScansIsRefusedAndStopsWhileItsScansAreRead) {
  const std::string progressive =
      EncodeTestJpeg(test::QuarterPicture(512, 512), JpegKind::kProgressive);
  const struct {
    int repeats;
    bool decodes;
  } cases[] = {{0, true}, {100, true}, {2000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repeats);
    const std::string path =
        Write("scans.jpg", test::WithRepeatedFirstScan(progressive, c.repeats));
    DecodedJpeg picture;
    EXPECT_EQ(DecodeJpegFile(path, RowOrder::kTopDown, picture), c.decodes);
  }

  // A stop is heard before the scans have been read.
  const std::string many = test::WithRepeatedFirstScan(progressive, 400);
  const std::string path = Write("many.jpg", many);
  const std::int64_t before = BytesReadSoFar();
  std::int64_t readWhenAsked = -1;
  DecodeOptions options;
  options.stop = [&] {
    // Records the bytes read only at the first ask, the one the decode ends at.
    if (readWhenAsked < 0) readWhenAsked = BytesReadSoFar() - before;
    return true;
  };
  DecodedJpeg picture;
  EXPECT_FALSE(DecodeJpegFile(path, RowOrder::kTopDown, picture, options));
  EXPECT_GE(readWhenAsked, 0);
  // Less than half the file read shows the stop was heard while the 400 repeated scans were still
  // being read.
  EXPECT_LT(readWhenAsked, static_cast<std::int64_t>(many.size() / 2));
}

}  // namespace
}  // namespace jpeg
