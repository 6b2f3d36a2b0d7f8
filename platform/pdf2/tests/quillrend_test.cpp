/*
 * Checks Cquillrend, which loads a file and then answers page counts, page sizes and bitmaps by
 * page number from 1. Each test writes its PDF with MakePdf into the fixture's temporary folder.
 * Failures show up as zero or null results: a failed load leaves zero pages, a page out of range
 * gives 0 x 0, and a bad zoom or page gives a null image.
 */
#include "platform/pdf2/quillrend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/pdf2/tests/pdf_fixtures.h"
#include "tests/support/test_folder.h"

namespace pdf2 {
namespace {

using test::MakePdf;
using test::PdfPage;

class QuillrendTest : public ::testing::Test {
 protected:
  // Returns a string because load takes one; the folder and the file last as long as the test.
  std::string Write(const std::string& name, const std::vector<PdfPage>& pages) {
    const auto path = folder_ / name;
    kxw::test::WriteFile(path, MakePdf(pages));
    return path.string();
  }
  kxw::test::TempFolder folder_;
};

TEST_F(QuillrendTest, MissingOrBrokenFileDoesNotLoad) {
  Cquillrend renderer;
  EXPECT_FALSE(renderer.load((folder_ / "missing.pdf").string(), true));
  EXPECT_EQ(renderer.pageCount(), 0);
  kxw::test::WriteFile(folder_ / "junk.pdf", "not a pdf at all");
  EXPECT_FALSE(renderer.load((folder_ / "junk.pdf").string(), true));
  EXPECT_EQ(renderer.pageCount(), 0);
  EXPECT_TRUE(renderer.renderBitmap(1, 100).isNull());
}

TEST_F(QuillrendTest, PageSizeGivesHeightFirstAsThePageIsDrawn) {
  PdfPage turned = test::ShapesPage();
  turned.rotate = 90;
  PdfPage cropped = test::ShapesPage();
  cropped.cropBox = "[40 50 260 330]";
  Cquillrend renderer;
  ASSERT_TRUE(renderer.load(Write("pages.pdf", {test::ShapesPage(), turned, cropped}), true));
  EXPECT_EQ(renderer.pageCount(), 3);

  struct Case {
    int page;
    double height;
    double width;
  };
  // Rotate 90 turns the 400 x 300 page into 300 x 400. The crop box [40 50 260 330] gives 280 high
  // by 220 wide. Page 4 of 3 gives zeros.
  for (const Case& c : {Case{1, 400, 300}, Case{2, 300, 400}, Case{3, 280, 220}, Case{4, 0, 0}}) {
    double first = -1;
    double second = -1;
    renderer.pageSize(c.page, first, second);
    EXPECT_DOUBLE_EQ(first, c.height) << "page " << c.page;
    EXPECT_DOUBLE_EQ(second, c.width) << "page " << c.page;
  }
}

TEST_F(QuillrendTest, RendersTheWholePageAtTheZoomLikePdftoppm) {
  const std::string path = Write("shapes.pdf", {test::ShapesPage()});
  Cquillrend renderer;
  ASSERT_TRUE(renderer.load(path, true));
  // A page of 400 x 300 wanted at 300 x 500 is drawn at the larger scale, 62.5 percent.
  const QImage image = renderer.renderBitmap(1, 62.5);
  ASSERT_EQ(image.size(), QSize(188, 250));  // 300 x 0.625 = 187.5, rounded
  // 62.5 percent of 72 dpi is 45 dpi, so pdftoppm draws the reference at the same scale and slice
  // size.
  const QImage reference =
      test::RenderWithPdftoppm(path, 1, 45, 45, QRect(0, 0, 188, 250), folder_.path());
  const test::ImageDifference difference = test::CompareImages(image, reference);
  // A mean below 1 and fewer than 0.5 percent of pixels off allow for antialiasing differences but
  // not for a shifted or missing shape.
  EXPECT_LT(difference.mean, 1.0);
  EXPECT_LT(difference.fractionOff, 0.005);
}

TEST_F(QuillrendTest, NoPageOrUnusableZoomGivesNoBitmap) {
  Cquillrend renderer;
  ASSERT_TRUE(renderer.load(Write("shapes.pdf", {test::ShapesPage()}), true));
  // Zero, negative, NaN and infinite zoom must each give a null image, as must page 0 and the page
  // after the last.
  for (double zoom : {0.0, -50.0, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(renderer.renderBitmap(1, zoom).isNull()) << zoom;
  }
  EXPECT_TRUE(renderer.renderBitmap(2, 100).isNull());
  EXPECT_TRUE(renderer.renderBitmap(0, 100).isNull());

  Cquillrend empty;
  ASSERT_TRUE(empty.load(Write("empty.pdf", {}), true));
  EXPECT_EQ(empty.pageCount(), 0);
  EXPECT_TRUE(empty.renderBitmap(1, 100).isNull());
}

}  // namespace
}  // namespace pdf2
