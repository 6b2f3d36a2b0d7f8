/*
 * Checks how a finished clip becomes a picture file. CutOutClip takes the maximum-zoom image, a
 * shape and the control's four event texts (caption, region, file name, options) and reports a
 * status, the written path and whether the file was opened. ClipFileName, SaveClipPicture and
 * WriteBitmapFile are tested on their own for the name they choose, how they replace what is
 * already at that name, and the bitmap layout they produce. RecordingTest collects the desktop
 * opens and the messages shown, so a test can check that nothing was said or opened.
 */
#include "reader/clip/clip_cut.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>

#include "platform/adctl/cut_protocol.h"
#include "reader/clip/clip_file.h"
#include "reader/clip/clip_picture.h"
#include "reader/panels/tests/qt_test_support.h"
#include "reader/spreads/render_cache.h"
#include "tests/support/test_folder.h"

namespace pagrin {
namespace {

namespace fs = std::filesystem;
namespace cut = adctl::cut;
using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WriteFile;

// Passed to CutOutClip as the fill for parts of the bounding box that lie outside an outline.
const QColor kPageBackground(247, 243, 247);

// A maximum-zoom image whose every pixel tells where it is: red = x / 4, green = y / 4.
QImage Spread(int width, int height) {
  // Each 4 x 4 block shares one colour, so pixel (100, 40) is red 25, green 10, and a cut picture
  // can be matched to its source position.
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x / 4) % 256, (y / 4) % 256, 90));
  return image;
}

// Builds the control's region text from points, with the bounding box made of their minimum and
// maximum corners. At least one point is needed, because the box starts from the first one.
std::string Region(std::vector<cut::Point> points, bool captionLines = false) {
  cut::Region region;
  region.caption = captionLines;
  region.points = points;
  region.topLeft = region.bottomRight = points.front();
  for (const cut::Point& p : points) {
    region.topLeft = {std::min(region.topLeft.x, p.x), std::min(region.topLeft.y, p.y)};
    region.bottomRight = {std::max(region.bottomRight.x, p.x), std::max(region.bottomRight.y, p.y)};
  }
  return cut::EncodeRegion(region);
}

// Reads a little-endian 32-bit value at `at`, which is how the bitmap header stores its sizes and
// offsets.
std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 |
         std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

class ClipCutTest : public test::RecordingTest {
 protected:
  std::string ClipFolder() const { return (folder_ / "Clip").string(); }
  // The caption is always the same; the test passes the other three event texts and the image,
  // which defaults to an 800 x 600 spread.
  ClipCutResult Cut(ClipShape shape, const std::string& region, const std::string& file,
                    const std::string& options, const QImage& image = Spread(800, 600)) {
    return CutOutClip(image, shape, {"晨报 2011-02-13 第4版", region, file, options}, ClipFolder(),
                      kPageBackground);
  }

  TempFolder folder_;
};

TEST_F(ClipCutTest, ARectangleIsSavedAsABitmapOfItsSizeAndContent) {
  // The points are given bottom-right first, so the box is (100, 40) to (300, 200). The picture is
  // 200 x 160, and the right and bottom edges are left out: its last pixel (199, 159) comes from
  // (299, 199).
  const ClipCutResult result =
      Cut(ClipShape::kRectangle, Region({{300, 200}, {100, 40}}), "C:\\Temp\\Cut.bmp", "AUTOOPEN");
  ASSERT_EQ(result.status, ClipCutStatus::kSaved);
  // Only the last component of the requested Windows path is kept, and it is placed in the clip
  // folder.
  EXPECT_EQ(result.path, ClipFolder() + "/Cut.bmp");

  // A standard bitmap file: 24 bits, rows from the bottom, no colour table.
  const std::string bytes = ReadFile(result.path);
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  // Offset 2 holds the file size, 10 the pixel data offset, 18 and 22 the width and height, and 28
  // the bits per pixel. A 54-byte header means there is no colour table.
  EXPECT_EQ(Le32(bytes, 2), bytes.size());
  EXPECT_EQ(Le32(bytes, 10), 54u);
  EXPECT_EQ(Le32(bytes, 18), 200u);  // width
  EXPECT_EQ(Le32(bytes, 22), 160u);  // height
  EXPECT_EQ(bytes[28], 24);
  // 200 pixels times 3 bytes is 600, already a multiple of four, so the rows have no padding.
  EXPECT_EQ(bytes.size(), 54u + 200 * 3 * 160);

  QImage picture(QString::fromStdString(result.path));
  ASSERT_EQ(picture.size(), QSize(200, 160));
  EXPECT_EQ(picture.pixel(0, 0), Spread(800, 600).pixel(100, 40));
  EXPECT_EQ(picture.pixel(199, 159), Spread(800, 600).pixel(299, 199));
  // Opened on the desktop, and only that file.
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(opened_, std::vector<std::string>{FileUrl(result.path)});
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ClipCutTest, TheCaptionBandComesOnlyWithAutoOut) {
  const std::string region = Region({{100, 100}, {400, 200}});
  const ClipCutResult plain = Cut(ClipShape::kRectangle, region, "plain.bmp", "");
  // Without AUTOOUT the picture is exactly the 300 x 100 box, and without AUTOOPEN it is not
  // opened.
  EXPECT_EQ(QImage(QString::fromStdString(plain.path)).size(), QSize(300, 100));
  EXPECT_FALSE(plain.opened);

  const ClipCutResult banded = Cut(ClipShape::kRectangle, region, "band.bmp", "AUTOOUT");
  const QImage picture(QString::fromStdString(banded.path));
  // AUTOOUT adds a 20-pixel band above the clip, so the clip's first row is at y = 20.
  ASSERT_EQ(picture.size(), QSize(300, 120));
  EXPECT_EQ(picture.pixel(0, 20), Spread(800, 600).pixel(100, 100));
  // The band holds the caption in black on the picture's ground.
  int dark = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 300; ++x) {
      const QRgb pixel = picture.pixel(x, y);
      if (qRed(pixel) < 80 && qGreen(pixel) < 80 && qBlue(pixel) < 80) ++dark;
    }
  // Any dark pixel in the band must come from the caption text, because the spread's blue is
  // always 90 and the band's ground is kClipPictureGround.
  EXPECT_GT(dark, 20);
  EXPECT_EQ(picture.pixel(299, 0), kClipPictureGround.rgb());
}

TEST_F(ClipCutTest, AnOutlineTakesOnlyItsInsideFromTheSpread) {
  // A triangle: its bounding box is 200 x 200; the corner away from it keeps the background.
  const ClipCutResult result = Cut(
      ClipShape::kOutline, Region({{100, 100}, {300, 100}, {100, 300}, {100, 100}}), "tri.bmp", "");
  ASSERT_EQ(result.status, ClipCutStatus::kSaved);
  const QImage picture(QString::fromStdString(result.path));
  ASSERT_EQ(picture.size(), QSize(200, 200));
  EXPECT_EQ(picture.pixel(20, 20), Spread(800, 600).pixel(120, 120));
  // Picture pixel (190, 190) is spread point (290, 290). That point lies beyond the edge from
  // (300, 100) to (100, 300), so the background fills it.
  EXPECT_EQ(picture.pixel(190, 190), kPageBackground.rgb());
}

TEST_F(ClipCutTest, TheCaptionLinesAreDrawnWhenTheRegionAsks) {
  const std::string plain =
      Cut(ClipShape::kRectangle, Region({{0, 0}, {400, 300}}), "a.bmp", "").path;
  const std::string lines =
      Cut(ClipShape::kRectangle, Region({{0, 0}, {400, 300}}, true), "b.bmp", "").path;
  const QImage a(QString::fromStdString(plain));
  const QImage b(QString::fromStdString(lines));
  int changed = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) changed += a.pixel(x, y) != b.pixel(x, y);
  // The only difference between the two calls is the region's caption flag, so every changed pixel
  // comes from the lines it asks for.
  EXPECT_GT(changed, 200);
}

TEST_F(ClipCutTest, MissingImagesAndBadRegionsAreToldOrDropped) {
  // A null image gives kImageNotReady before the region is read.
  EXPECT_EQ(Cut(ClipShape::kRectangle, Region({{0, 0}, {10, 10}}), "a.bmp", "", QImage()).status,
            ClipCutStatus::kImageNotReady);
  // Both shapes reject a region text with too few fields.
  EXPECT_EQ(Cut(ClipShape::kRectangle, "1;2;3;", "a.bmp", "").status, ClipCutStatus::kBadRegion);
  EXPECT_EQ(Cut(ClipShape::kOutline, "1;2;3;", "a.bmp", "").status, ClipCutStatus::kBadRegion);
  // Three failures so far have left exactly these two messages.
  EXPECT_EQ(messages_, (std::vector<std::string>{kClipImageNotReady, kClipBadRegion}));

  // A rectangle drawn without moving: an empty region, nothing written, nothing said.
  EXPECT_EQ(Cut(ClipShape::kRectangle, Region({{50, 50}, {50, 50}}), "a.bmp", "AUTOOPEN").status,
            ClipCutStatus::kEmptyRegion);
  // A region beside the spread holds nothing of it.
  EXPECT_EQ(
      Cut(ClipShape::kRectangle, Region({{5000, 5000}, {900000, 900000}}), "a.bmp", "").status,
      ClipCutStatus::kEmptyRegion);
  // An empty region neither writes a file nor posts a message: the count stays at two.
  EXPECT_FALSE(fs::exists(ClipFolder() + "/a.bmp"));
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(ClipCutTest, APictureThatCannotBeWrittenIsNotOpened) {
  // A plain file named Clip stands where the folder should be, so the picture cannot be written
  // there.
  WriteFile(folder_ / "Clip", "a file where the folder should be");
  const ClipCutResult result =
      Cut(ClipShape::kRectangle, Region({{0, 0}, {10, 10}}), "a.bmp", "AUTOOPEN");
  // AUTOOPEN is ignored when the picture was not saved.
  EXPECT_EQ(result.status, ClipCutStatus::kNotWritten);
  EXPECT_TRUE(opened_.empty());
}

// The control names the file; only a safe name inside the clip folder is ever written.
TEST(ClipFileName, KeepsOneSafeComponentEndingInBmp) {
  struct Case {
    const char* requested;
    const char* name;
  } cases[] = {
      {"C:\\Temp\\Cut.bmp", "Cut.bmp"},
      {"/home/user/.bashrc", "bashrc.bmp"},
      {"../../../../etc/cron.d/job", "job.bmp"},
      {"..\\..\\autorun.exe", "autorun.exe.bmp"},
      {"run.sh", "run.sh.bmp"},
      {"picture.BMP", "picture.bmp"},
      {"  晨报 第4版.bmp  ", "晨报 第4版.bmp"},
      {"a*b?c|d<e>f\"g:h.bmp", "abcdefgh.bmp"},
      {"..", "Cut.bmp"},
      {"", "Cut.bmp"},
      {"dir/", "Cut.bmp"},
      {".bmp", "bmp.bmp"},
      {"x\ny\t.bmp", "xy.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(ClipFileName(c.requested), c.name) << c.requested;

  const std::string longName = ClipFileName(std::string(300, 'a') + "汉字汉字汉字" + ".bmp");
  // Names are limited to 120 bytes and keep the .bmp ending.
  EXPECT_LE(longName.size(), 120u);
  EXPECT_EQ(longName.substr(longName.size() - 4), ".bmp");
  // 115 bytes plus ".bmp" is 119. The first 3-byte UTF-8 character would make 122, which is over
  // 120, so the whole character is dropped.
  const std::string cjk = ClipFileName(std::string(115, 'a') + "汉字.bmp");
  EXPECT_EQ(cjk, std::string(115, 'a') + ".bmp");  // never cut inside a character
}

TEST(ClipFile, ALinkOfThePicturesNameIsReplacedNotFollowed) {
  TempFolder folder;
  fs::create_directories(folder / "Clip");
  WriteFile(folder / "outside.txt", "keep me");
  // Cut.bmp starts out as a symbolic link to a file outside the clip folder.
  fs::create_symlink(folder / "outside.txt", folder / "Clip" / "Cut.bmp");
  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const std::string path = SaveClipPicture(picture, (folder / "Clip").string(), "Cut.bmp");
  EXPECT_EQ(path, (folder / "Clip" / "Cut.bmp").string());
  // The link's target keeps its contents. Only the entry in the clip folder is replaced by a
  // regular file.
  EXPECT_EQ(ReadFile(folder / "outside.txt"), "keep me");
  EXPECT_FALSE(fs::is_symlink(folder / "Clip" / "Cut.bmp"));
  EXPECT_EQ(QImage(QString::fromStdString(path)).pixel(3, 2), QColor(Qt::red).rgb());
  // Nothing else was left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Clip"), fs::directory_iterator()), 1);
}

// Each row holds 5 pixels of 3 bytes, which is 15 bytes, padded to 16. Two rows give 32 bytes
// after the 54-byte header.
TEST(BitmapFile, RowsArePaddedToFourBytes) {
  TempFolder folder;
  QImage picture(5, 2, QImage::Format_RGB32);
  picture.fill(QColor(10, 20, 30));
  picture.setPixel(0, 0, qRgb(200, 100, 50));  // top-left: in the file's last row
  ASSERT_TRUE(WriteBitmapFile(picture, (folder / "p.bmp").string(), 24));
  const std::string bytes = ReadFile(folder / "p.bmp");
  ASSERT_EQ(bytes.size(), 54u + 2 * 16);  // 15 bytes of pixels padded to 16
  // Rows are stored bottom first, so the file starts with the fill colour (10, 20, 30) written as
  // blue, green, red.
  EXPECT_EQ(bytes.substr(54, 3), std::string("\x1e\x14\x0a", 3));       // bottom row first: BGR
  EXPECT_EQ(bytes.substr(54 + 16, 3), std::string("\x32\x64\xc8", 3));  // the top-left pixel
  // Both a null image and a folder that does not exist make WriteBitmapFile return false.
  EXPECT_FALSE(WriteBitmapFile(QImage(), (folder / "q.bmp").string(), 24));
  EXPECT_FALSE(WriteBitmapFile(picture, (folder / "missing" / "q.bmp").string(), 24));
}

}  // namespace
}  // namespace pagrin
