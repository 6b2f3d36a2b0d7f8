/*
 * Checks PdfPageRenderer against hand-computed geometry and against pdftoppm output. Pages with
 * media and crop boxes and turns of 0, 90, 180 and 270 must place a red and a blue block where
 * Landing predicts, and a slice must match the same rectangle cut from the whole page. Chinese
 * text in fonts that are not embedded must draw without engine reports. Missing pages, zero sizes
 * and unusable files or requests must give white pages or null images. Each case writes its PDF
 * through the fixture's Write, then opens it with empty strings as the last two Open arguments.
 */
#include "reader/render/pdf_page_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/pdf2/engine_errors.h"
#include "platform/pdf2/tests/pdf_fixtures.h"
#include "tests/support/test_folder.h"

namespace pagrin {
namespace {

namespace fx = pdf2::test;

// A page box in PDF user space: lower-left corner (x1, y1), upper-right corner (x2, y2).
struct Box {
  double x1, y1, x2, y2;
};

// Where a point of the page's user space lands in the drawn page, for the page's turn and
// crop box, at kx and ky pixels a point across and down the drawn page.
QPoint Landing(double x, double y, const Box& box, int turn, double kx, double ky) {
  double across = 0;
  double down = 0;
  // Each turn measures from a different corner of the box. Unturned, across grows with x from x1
  // and down grows as y falls from y2. At 90, across follows y from y1 and down follows x from x1.
  switch (turn) {
    case 90:
      across = y - box.y1;
      down = x - box.x1;
      break;
    case 180:
      across = box.x2 - x;
      down = y - box.y1;
      break;
    case 270:
      across = box.y2 - y;
      down = box.x2 - x;
      break;
    default:
      across = x - box.x1;
      down = box.y2 - y;
      break;
  }
  // Truncation picks the pixel whose cell holds the point. For example, the plain page at 240 x
  // 320 (0.8 a point) sends red (90, 65) to (72, 268).
  return QPoint(static_cast<int>(across * kx), static_cast<int>(down * ky));
}

// Accepts each channel within 59 of the wanted value, so antialiased or slightly shifted colours
// still match.
bool IsColour(QRgb pixel, QRgb wanted) {
  return std::abs(qRed(pixel) - qRed(wanted)) < 60 &&
         std::abs(qGreen(pixel) - qGreen(wanted)) < 60 &&
         std::abs(qBlue(pixel) - qBlue(wanted)) < 60;
}

class PdfPageRendererTest : public ::testing::Test {
 protected:
  // Rewrites the file whenever a name repeats, so each case opens the renderer only after its own
  // Write.
  std::string Write(const std::string& name, const std::vector<fx::PdfPage>& pages) {
    const auto path = folder_ / name;
    kxw::test::WriteFile(path, fx::MakePdf(pages));
    return path.string();
  }
  kxw::test::TempFolder folder_;
};

struct PageCase {
  const char* name;
  std::string mediaBox;
  std::string cropBox;
  int turn;
  Box box;            // the crop box (the media box when there is none)
  double drawnWidth;  // expected page size as drawn
  double drawnHeight;
  int fullWidth;  // the size the page is rendered to
  int fullHeight;
};

TEST_F(PdfPageRendererTest, PagesAreScaledByTheBoxPopplerDraws) {
  const Box media{0, 0, 300, 400};
  const Box crop{40, 50, 260, 330};
  // Turns of 90 or 270 swap the drawn width and height. Most full sizes are 0.8 of the drawn size;
  // the stretched case uses 0.9 across and 0.6 down. In the A4 case 566 / 841.89 is slightly above
  // 400 / 595.276.
  const std::vector<PageCase> cases = {
      {"plain", "[0 0 300 400]", "", 0, media, 300, 400, 240, 320},
      {"turned 90", "[0 0 300 400]", "", 90, media, 400, 300, 320, 240},
      {"turned 180", "[0 0 300 400]", "", 180, media, 300, 400, 240, 320},
      {"cropped", "[0 0 300 400]", "[40 50 260 330]", 0, crop, 220, 280, 176, 224},
      {"cropped, turned 270", "[0 0 300 400]", "[40 50 260 330]", 270, crop, 280, 220, 224, 176},
      {"turned 90, stretched unevenly", "[0 0 300 400]", "", 90, media, 400, 300, 360, 180},
      // Fitted to 400 pixels: 400 / 595.276 x 72 dots per inch across.
      {"A4 fitted to 400",
       "[0 0 595.276 841.89]",
       "",
       0,
       {0, 0, 595.276, 841.89},
       595.276,
       841.89,
       400,
       566},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    fx::PdfPage page = fx::ShapesPage();
    page.mediaBox = c.mediaBox;
    page.cropBox = c.cropBox;
    page.rotate = c.turn;
    const std::string path = Write("page.pdf", {page});

    PdfPageRenderer renderer;
    ASSERT_TRUE(renderer.Open(path, "", ""));
    EXPECT_EQ(renderer.PageCount(), 1);
    // The reported size is the crop box (or media box) after the turn, not the raw media box.
    EXPECT_NEAR(renderer.PageWidth(1), c.drawnWidth, 1e-9);
    EXPECT_NEAR(renderer.PageHeight(1), c.drawnHeight, 1e-9);

    const QRect whole(0, 0, c.fullWidth, c.fullHeight);
    const DibImage image = renderer.RenderArea(1, c.fullWidth, c.fullHeight, whole);
    ASSERT_EQ(image.bitsPerPixel(), 24);
    ASSERT_EQ(image.image().size(), whole.size());

    // The red and the blue block sit where the turned, cropped page puts them.
    const double kx = c.fullWidth / c.drawnWidth;
    // kx and ky are unequal for the stretched case and, by a hair, for A4.
    const double ky = c.fullHeight / c.drawnHeight;
    // These user-space points must land inside ShapesPage's red and blue blocks for every box and
    // turn.
    const QPoint red = Landing(90, 65, c.box, c.turn, kx, ky);
    const QPoint blue = Landing(230, 320, c.box, c.turn, kx, ky);
    EXPECT_TRUE(IsColour(image.image().pixel(red), qRgb(255, 0, 0))) << red.x() << "," << red.y();
    EXPECT_TRUE(IsColour(image.image().pixel(blue), qRgb(0, 0, 255)))
        << blue.x() << "," << blue.y();

    // pdftoppm trims the slice of a turned page by the unturned resolutions, so only pages
    // drawn at one resolution both ways are compared with it.
    if (c.turn % 180 != 0 && std::abs(kx - ky) > 1e-9) continue;
    // pdftoppm takes dots per inch, so pixels a point times 72; A4 fitted to 400 asks about 48.4
    // across.
    const QImage reference =
        fx::RenderWithPdftoppm(path, 1, kx * 72, ky * 72, whole, folder_.path());
    const fx::ImageDifference difference = fx::CompareImages(image.image(), reference);
    // A small mean difference and at most half a percent of differing pixels leave room for
    // antialiasing differences between the two renderers.
    EXPECT_LT(difference.mean, 1.0);
    EXPECT_LT(difference.fractionOff, 0.005);
  }
}

TEST_F(PdfPageRendererTest, VisiblePartMatchesTheSameSliceOfTheWholePage) {
  fx::PdfPage page = fx::ShapesPage();
  page.rotate = 90;
  page.cropBox = "[10 20 290 390]";
  const std::string path = Write("turned.pdf", {page});
  PdfPageRenderer renderer;
  ASSERT_TRUE(renderer.Open(path, "", ""));
  // Drawn 370 x 280 points, rendered at 1.5 pixels a point.
  const QRect visible(137, 41, 220, 190);
  // 370 x 280 points at 1.5 gives 555 x 420. The visible rect is in those full-page pixels, and
  // the result has only the rect's size.
  const DibImage part = renderer.RenderArea(1, 555, 420, visible);
  ASSERT_EQ(part.image().size(), visible.size());

  const DibImage whole = renderer.RenderArea(1, 555, 420, QRect(0, 0, 555, 420));
  // Slicing directly must agree with rendering the whole page and cutting the same rectangle out.
  const fx::ImageDifference fromWhole =
      fx::CompareImages(part.image(), whole.image().copy(visible));
  EXPECT_LT(fromWhole.mean, 1.0);

  // 1.5 pixels a point is 108 dots per inch.
  const QImage reference = fx::RenderWithPdftoppm(path, 1, 108, 108, visible, folder_.path());
  const fx::ImageDifference fromPdftoppm = fx::CompareImages(part.image(), reference);
  EXPECT_LT(fromPdftoppm.mean, 1.0);
  EXPECT_LT(fromPdftoppm.fractionOff, 0.005);
}

TEST_F(PdfPageRendererTest, ChineseTextInFontsThatAreNotEmbeddedIsDrawnSilently) {
  const std::string path = Write("chinese.pdf", {fx::ChinesePage()});
  std::vector<std::string> reports;
  // Captures engine reports only while opening and rendering; the empty callback set afterwards
  // restores the default output for later tests.
  pdf2::SetEngineErrorOutput([&](const std::string& report) { reports.push_back(report); });
  PdfPageRenderer renderer;
  ASSERT_TRUE(renderer.Open(path, "", ""));
  const QRect whole(0, 0, 600, 240);
  const DibImage image = renderer.RenderArea(1, 600, 240, whole);
  pdf2::SetEngineErrorOutput({});
  ASSERT_EQ(image.image().size(), whole.size());
  // reports.front() is streamed only when the expectation fails, which means the vector is then
  // non-empty.
  EXPECT_TRUE(reports.empty()) << reports.front();

  std::vector<QImage> glyphs;
  for (const fx::GlyphSquare& square : fx::kChineseGlyphs) {
    // The scale of 2 pixels a point matches the 144 dots per inch used for the reference below.
    const QRect rect = fx::PointsToPixels(square.x, square.y, 48, 120, 2);
    const int dark = fx::CountDarkPixels(image.image(), rect);
    // At least a twentieth of each glyph square must be dark, so a blank or missing glyph fails.
    EXPECT_GT(dark, rect.width() * rect.height() / 20) << "glyph at " << square.x;
    glyphs.push_back(image.image().copy(rect));
  }
  // Real glyphs, not one box for every character: 中 and 文 differ, and the same
  // character looks the same through both fonts (one Chinese display font stands in).
  EXPECT_GT(fx::CompareImages(glyphs[0], glyphs[1]).fractionOff, 0.05);
  EXPECT_LT(fx::CompareImages(glyphs[0], glyphs[2]).fractionOff, 0.01);
  EXPECT_LT(fx::CompareImages(glyphs[1], glyphs[3]).fractionOff, 0.01);

  const QImage reference = fx::RenderWithPdftoppm(path, 1, 144, 144, whole, folder_.path());
  const fx::ImageDifference difference = fx::CompareImages(image.image(), reference);
  EXPECT_LT(difference.mean, 1.0);
  EXPECT_LT(difference.fractionOff, 0.005);
}

TEST_F(PdfPageRendererTest, NoPageOrNoSizeGivesAWhitePage) {
  fx::PdfPage flat = fx::ShapesPage();
  flat.cropBox = "[100 100 100 300]";  // no width
  struct Case {
    const char* name;
    std::string path;
    int page;
    int fullWidth;
    int fullHeight;
  };
  // Every case must still yield a white image of the visible size: no pages, a crop of zero width,
  // a page outside 1..count, or a non-positive full size.
  const std::vector<Case> cases = {
      {"file without pages", Write("empty.pdf", {}), 1, 400, 300},
      {"crop box without width", Write("flat.pdf", {flat}), 1, 400, 300},
      {"page beyond the file", Write("one.pdf", {fx::ShapesPage()}), 2, 400, 300},
      {"page zero", Write("one.pdf", {fx::ShapesPage()}), 0, 400, 300},
      {"no full width", Write("one.pdf", {fx::ShapesPage()}), 1, 0, 300},
      {"negative full height", Write("one.pdf", {fx::ShapesPage()}), 1, 400, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfPageRenderer renderer;
    ASSERT_TRUE(renderer.Open(c.path, "", ""));
    const QRect visible(10, 20, 50, 40);
    const DibImage image = renderer.RenderArea(c.page, c.fullWidth, c.fullHeight, visible);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.image().size(), visible.size());
    EXPECT_EQ(fx::CountDarkPixels(image.image(), image.image().rect()), 0);
    // The bottom-right pixel must be pure white, not merely light enough to avoid counting as
    // dark.
    EXPECT_EQ(image.image().pixel(49, 39), qRgb(255, 255, 255));
  }

  PdfPageRenderer empty;
  ASSERT_TRUE(empty.Open(Write("empty.pdf", {}), "", ""));
  EXPECT_EQ(empty.PageCount(), 0);
  EXPECT_EQ(empty.PageWidth(1), 0.0);
  EXPECT_EQ(empty.PageHeight(1), 0.0);
  // A file without pages opens with a count of 0 and sizes of 0, but a visible rect of zero width
  // gives a null image instead of a white one.
  EXPECT_TRUE(empty.RenderArea(1, 400, 300, QRect(0, 0, 0, 300)).isNull());
}

TEST_F(PdfPageRendererTest, UnusableFilesAndRequestsFailCleanly) {
  PdfPageRenderer renderer;
  // Before a successful Open the count is -1, unlike the 0 of an opened empty file; a failed Open
  // keeps it at -1.
  EXPECT_EQ(renderer.PageCount(), -1);
  EXPECT_FALSE(renderer.Open((folder_ / "missing.pdf").string(), "", ""));
  EXPECT_EQ(renderer.PageCount(), -1);
  EXPECT_EQ(renderer.PageWidth(1), 0.0);
  // With no file open, a slice is null however valid its other arguments are.
  EXPECT_TRUE(renderer.RenderSlice(1, 0, 100, 100, 0, 0, 10, 10).isNull());

  ASSERT_TRUE(renderer.Open(Write("one.pdf", {fx::ShapesPage()}), "", ""));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN or zero percent, or a zero width, gives a null image rather than a drawing.
  EXPECT_TRUE(renderer.RenderSlice(1, 0, nan, 100, 0, 0, 10, 10).isNull());
  EXPECT_TRUE(renderer.RenderSlice(1, 0, 100, 0, 0, 0, 10, 10).isNull());
  EXPECT_TRUE(renderer.RenderSlice(1, 0, 100, 100, 0, 0, 0, 10).isNull());
  // 32768 x 16384 is 536,870,912 pixels, over 1.6 GB at 3 bytes a pixel, and is also null.
  EXPECT_TRUE(renderer.RenderSlice(1, 0, 100, 100, 0, 0, 1 << 15, 1 << 14).isNull());
  // At 100 percent one point is one pixel.
  const DibImage actual = renderer.RenderSlice(1, 0, 100, 100, 0, 0, 300, 400);
  EXPECT_EQ(actual.image().size(), QSize(300, 400));
  // At one pixel a point, (70, 350) is user point (70, 50) on the unturned 300 x 400 page, which
  // must be red.
  EXPECT_TRUE(IsColour(actual.image().pixel(70, 350), qRgb(255, 0, 0)));
}

}  // namespace
}  // namespace pagrin
