#include "reader/pages/djvu_page.h"

#include <gtest/gtest.h>

#include <atomic>
#include <span>
#include <string>
#include <thread>

#include "platform/jpeg/tests/jpeg_fixtures.h"
#include "platform/pdf2/tests/pdf_fixtures.h"
#include "reader/pages/tests/page_fixtures.h"
#include "tests/support/test_folder.h"

namespace pagrin {
namespace {

namespace fx = pdf2::test;

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class DjVuPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    colour_ =
        test::MakeColourDjVu(jpeg::test::QuarterPicture(400, 600), folder_.path(), "colour.djvu");
    bilevel_ =
        test::MakeBilevelDjVu(test::TextLikePicture(600, 800), folder_.path(), "bilevel.djvu");
    ASSERT_FALSE(colour_.empty()) << "c44 failed (djvulibre-bin)";
    ASSERT_FALSE(bilevel_.empty()) << "cjb2 failed (djvulibre-bin)";
  }
  kxw::test::TempFolder folder_;
  std::string colour_;
  std::string bilevel_;
};

struct MatchCase {
  const char* name;
  bool colour;
  QSize full;
};

// The page is drawn as DjVuLibre's own command-line renderer draws it.
TEST_F(DjVuPageTest, WholePageMatchesDdjvu) {
  const std::vector<MatchCase> cases = {
      {"colour, natural size", true, {400, 600}},
      {"colour, reduced", true, {173, 260}},
      {"colour, enlarged unevenly", true, {900, 1000}},
      {"bilevel, natural size", false, {600, 800}},
      {"bilevel, reduced", false, {233, 311}},
      {"bilevel, enlarged", false, {1200, 1600}},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& bytes = c.colour ? colour_ : bilevel_;
    auto page = DjVuPage::Open(Bytes(bytes));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->width(), c.colour ? 400 : 600);
    EXPECT_EQ(page->height(), c.colour ? 600 : 800);

    const DjVuPage::Rendering rendering =
        page->Render(QRect(QPoint(0, 0), c.full), c.full, ToneSettings{});
    EXPECT_FALSE(rendering.failed);
    // A page with colour gives 24 bits, a mask alone 8-bit gray.
    ASSERT_EQ(rendering.image.bitsPerPixel(), c.colour ? 24 : 8);
    ASSERT_EQ(rendering.image.image().size(), c.full);

    const std::filesystem::path file = folder_ / (c.colour ? "colour.djvu" : "bilevel.djvu");
    const QImage reference =
        test::RenderWithDdjvu(file, c.full, c.colour ? "ppm" : "pgm", folder_.path());
    ASSERT_FALSE(reference.isNull());
    const fx::ImageDifference difference = fx::CompareImages(rendering.image.image(), reference);
    EXPECT_LE(difference.largest, 2);
  }
}

// A part of the page, whose vertical edges count from the page's bottom, is the same part of
// the whole page; a part reaching beyond the page is white there.
TEST_F(DjVuPageTest, PartIsTheSameRectangleOfTheWholePage) {
  for (const std::string* bytes : {&colour_, &bilevel_}) {
    auto page = DjVuPage::Open(Bytes(*bytes));
    ASSERT_TRUE(page);
    const QSize full(page->width() * 2, page->height() * 2);
    const QImage whole =
        page->Render(QRect(QPoint(0, 0), full), full, ToneSettings{}).image.image();
    ASSERT_FALSE(whole.isNull());

    // 100 pixels from the bottom edge, 70 from the left.
    const QRect part(70, 100, 300, 250);
    const QImage piece = page->Render(part, full, ToneSettings{}).image.image();
    const QRect sameFromTop(70, full.height() - 100 - 250, 300, 250);
    EXPECT_LE(fx::CompareImages(piece, whole.copy(sameFromTop)).largest, 2);

    // Half of this one lies to the right of the page.
    const QRect beyond(full.width() - 50, 0, 100, 40);
    const QImage edge = page->Render(beyond, full, ToneSettings{}).image.image();
    ASSERT_EQ(edge.size(), QSize(100, 40));
    EXPECT_LE(fx::CompareImages(edge.copy(0, 0, 50, 40),
                                whole.copy(full.width() - 50, full.height() - 40, 50, 40))
                  .largest,
              2);
    EXPECT_EQ(fx::CompareImages(edge.copy(50, 0, 50, 40),
                                [] {
                                  QImage white(50, 40, QImage::Format_RGB32);
                                  white.fill(Qt::white);
                                  return white;
                                }())
                  .largest,
              0);
  }
}

TEST_F(DjVuPageTest, ToneChangesColourPixelsAndTheGrayTable) {
  ToneSettings brighter;
  brighter.enabled = 1;
  brighter.brightness = -50;  // every value halved
  auto colour = DjVuPage::Open(Bytes(colour_));
  ASSERT_TRUE(colour);
  const QSize size(400, 600);
  const QImage plain = colour->Render(QRect(QPoint(0, 0), size), size, {}).image.image();
  const QImage dark = colour->Render(QRect(QPoint(0, 0), size), size, brighter).image.image();
  const QRgb white = plain.pixel(300, 450);
  EXPECT_GT(qRed(white), 240);
  EXPECT_NEAR(qRed(dark.pixel(300, 450)), qRed(white) / 2, 1);

  auto bilevel = DjVuPage::Open(Bytes(bilevel_));
  ASSERT_TRUE(bilevel);
  const QSize natural(600, 800);
  const DibImage gray = bilevel->Render(QRect(QPoint(0, 0), natural), natural, brighter).image;
  ASSERT_EQ(gray.bitsPerPixel(), 8);
  EXPECT_EQ(qRed(gray.image().color(255)), 128);  // white paper at half brightness
  EXPECT_EQ(qRed(gray.image().color(0)), 0);
}

// Damaged data never ends the program: either the page does not open, or it renders as a
// blank of the asked size with the failure reported.
TEST_F(DjVuPageTest, DamagedDataGivesNoPageOrABlankAndAFailure) {
  struct DamageCase {
    const char* name;
    std::string bytes;
  };
  const std::string& page = colour_;
  std::string zeroTail = page;
  std::fill(zeroTail.begin() + static_cast<long>(page.size() / 3), zeroTail.end(), '\0');
  std::string flipped = page;
  for (std::size_t i = 60; i < flipped.size(); i += 7) flipped[i] = static_cast<char>(~flipped[i]);
  const std::vector<DamageCase> cases = {
      {"cut to its header", page.substr(0, 16)},
      {"cut in its information chunk", page.substr(0, 40)},
      {"cut in half", page.substr(0, page.size() / 2)},
      {"bilevel cut in half", bilevel_.substr(0, bilevel_.size() / 2)},
      {"cut by one byte", page.substr(0, page.size() - 1)},
      {"tail not yet downloaded (zeros)", zeroTail},
      {"bytes flipped", flipped},
      {"not DjVu at all", std::string(5000, 'x')},
      {"PDF data", fx::MakePdf({fx::ShapesPage()})},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = DjVuPage::Open(Bytes(c.bytes));
    if (!opened) continue;
    const QSize full(200, 300);
    const DjVuPage::Rendering rendering =
        opened->Render(QRect(QPoint(0, 0), full), full, ToneSettings{});
    ASSERT_EQ(rendering.image.image().size(), full);
    if (rendering.failed) {
      EXPECT_EQ(rendering.image.bitsPerPixel(), 1);  // the blank page
    }
  }
  // A page cut short is never taken for a good one.
  const std::string half = page.substr(0, page.size() / 2);
  auto cut = DjVuPage::Open(Bytes(half));
  if (cut) {
    EXPECT_TRUE(cut->Render(QRect(0, 0, 200, 300), QSize(200, 300), {}).failed);
  }
}

TEST_F(DjVuPageTest, WaitingEndsWhenNothingHappens) {
  auto context = DjVuContext::ForThisThread();
  ASSERT_TRUE(context);
  EXPECT_FALSE(context->WaitUntil([] { return false; }, std::chrono::milliseconds(200)));
  EXPECT_TRUE(context->WaitUntil([] { return true; }, std::chrono::milliseconds(200)));
}

// A page opened on a worker that has ended is still rendered on another thread, and pages
// open and render on several threads at once.
TEST_F(DjVuPageTest, PagesOutliveTheirThreadAndDecodeSideBySide) {
  std::shared_ptr<DjVuPage> fromWorker;
  std::thread([&] { fromWorker = DjVuPage::Open(Bytes(colour_)); }).join();
  ASSERT_TRUE(fromWorker);
  const QSize size(200, 300);
  EXPECT_FALSE(fromWorker->Render(QRect(QPoint(0, 0), size), size, {}).failed);

  std::atomic<int> good{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&, i] {
      const std::string& bytes = i % 2 == 0 ? colour_ : bilevel_;
      for (int round = 0; round < 3; ++round) {
        auto page = DjVuPage::Open(Bytes(bytes));
        if (page && !page->Render(QRect(QPoint(0, 0), size), size, {}).failed) ++good;
        // The same page from this thread and the worker's page at once.
        if (!fromWorker->Render(QRect(10, 10, 50, 50), size, {}).failed) ++good;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(good.load(), 24);
}

}  // namespace
}  // namespace pagrin
