#include "reader/clip/print_display.h"

#include <gtest/gtest.h>

#include <QPrinter>

#include "reader/render/pdf_page_renderer.h"
#include "tests/support/test_folder.h"

namespace pagrin {
namespace {

using kxw::test::TempFolder;

bool Near(QRgb pixel, QColor wanted) {
  return std::abs(qRed(pixel) - wanted.red()) < 40 &&
         std::abs(qGreen(pixel) - wanted.green()) < 40 &&
         std::abs(qBlue(pixel) - wanted.blue()) < 40;
}

// A display of 1000 x 700: red on the left half, blue on the right, a green bottom row
// band beyond the visible part.
QImage Display() {
  QImage display(1000, 760, QImage::Format_RGB32);
  display.fill(Qt::red);
  for (int y = 0; y < 760; ++y)
    for (int x = 500; x < 1000; ++x) display.setPixel(x, y, qRgb(0, 0, 255));
  for (int y = 700; y < 760; ++y)
    for (int x = 0; x < 1000; ++x) display.setPixel(x, y, qRgb(0, 200, 0));
  return display;
}

class PrintDisplayTest : public ::testing::Test {
 protected:
  // Prints to a PDF file (A4 portrait) and draws its page back at 600 x 848 pixels.
  QImage Print(const QImage& display, QSize visible, int* pages) {
    const std::string file = (folder_ / "print.pdf").string();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    EXPECT_TRUE(PrintDisplay(printer, display, visible));
    PdfPageRenderer renderer;
    EXPECT_TRUE(renderer.Open(file, "", ""));
    *pages = renderer.PageCount();
    return renderer.RenderArea(1, 600, 848, QRect(0, 0, 600, 848)).image();
  }
  TempFolder folder_;
};

TEST_F(PrintDisplayTest, OnePageHoldsTheVisibleDisplayScaledToThePrintableArea) {
  int pages = 0;
  const QImage page = Print(Display(), QSize(1000, 700), &pages);
  EXPECT_EQ(pages, 1);
  ASSERT_FALSE(page.isNull());
  // Margins of 10 mm are about 28 pixels of 600; the picture spans the printable width.
  EXPECT_TRUE(Near(page.pixel(60, 100), Qt::red));
  EXPECT_TRUE(Near(page.pixel(540, 100), Qt::blue));   // not one pixel a printer dot
  EXPECT_TRUE(Near(page.pixel(300, 700), Qt::white));  // below the picture (aspect kept)
  EXPECT_TRUE(Near(page.pixel(5, 5), Qt::white));      // the margin
  // The part of the display outside the view is not printed.
  for (int y = 30; y < 848; y += 4) EXPECT_FALSE(Near(page.pixel(100, y), QColor(0, 200, 0))) << y;
}

TEST_F(PrintDisplayTest, NothingShownPrintsAnEmptyPage) {
  int pages = 0;
  const QImage page = Print(QImage(), {}, &pages);
  EXPECT_EQ(pages, 1);
  for (int y = 0; y < 848; y += 16)
    for (int x = 0; x < 600; x += 16)
      ASSERT_TRUE(Near(page.pixel(x, y), Qt::white)) << x << "," << y;
}

}  // namespace
}  // namespace pagrin
