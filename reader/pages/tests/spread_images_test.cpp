#include "reader/pages/spread_images.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "platform/jpeg/jpeg_codec.h"
#include "platform/jpeg/tests/jpeg_fixtures.h"
#include "platform/pdf2/tests/pdf_fixtures.h"
#include "reader/pages/tests/page_fixtures.h"
#include "tests/support/test_folder.h"

namespace pagrin {
namespace {

namespace fx = pdf2::test;
using jpeg::test::JpegKind;
using namespace test;  // the page types, NearColour

const QRgb kBackground = qRgb(247, 243, 247);

// Counts how often the document is asked for pages.
class CountingPages : public test::MemoryPages {
 public:
  std::optional<PageSourceData> ReadPageData(int pageIndex) const override {
    ++reads;
    return MemoryPages::ReadPageData(pageIndex);
  }
  mutable std::atomic<int> reads{0};
};

// The share of a window's pixels that show pages rather than the background.
double PageShare(const QImage& window) {
  int pages = 0;
  int all = 0;
  for (int y = 0; y < window.height(); y += 10) {
    for (int x = 0; x < window.width(); x += 10, ++all) {
      if (window.pixel(x, y) != kBackground) ++pages;
    }
  }
  return all == 0 ? 0.0 : static_cast<double>(pages) / all;
}

class SpreadImagesTest : public ::testing::Test {
 protected:
  SpreadImagesTest() {
    view_.viewWidth = 1000;
    view_.viewHeight = 700;
    view_.pageGap = 2;
    view_.maxZoomFactor = 2.0f;
    view_.stepZoomFactor = 1.5f;
  }

  SpreadContext Context() {
    SpreadContext context{.source = pages_, .pdfLock = pdfLock_, .view = view_};
    context.cancel = &cancel_;
    context.state = &state_;
    context.display = [this](const QImage& buffer) {
      ++shown_;
      lastShown_ = &buffer;
    };
    return context;
  }

  // A solid JPEG page file as page `index` of the spread.
  void SolidJpegPage(int index, QSize size, QColor colour) {
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(colour);
    const auto path = folder_ / ("page" + std::to_string(index) + ".jpg");
    kxw::test::WriteFile(path, jpeg::test::EncodeTestJpeg(picture, JpegKind::kColour));
    pages_.SetBytes(index, path.string());
  }

  void SetSpread(int type, int leftIndex = 0, int rightIndex = 1) {
    spread_[0].pageIndex = leftIndex;
    spread_[0].pageType = type;
    spread_[0].side = 0;
    spread_[1].pageIndex = rightIndex;
    spread_[1].pageType = type;
    spread_[1].side = 1;
  }

  // Writes a buffer as a cache file, as the cache writer does.
  void WriteCacheFiles(SpreadImages& images, SpreadImageKind kind) {
    CacheFile& file = kind == SpreadImageKind::kFit ? images.fitCache : images.maxZoomCache;
    const QImage& buffer = kind == SpreadImageKind::kFit ? images.fitBuffer : images.maxZoomImage;
    file.path =
        (folder_ / (kind == SpreadImageKind::kFit ? "FKXW0TMin.tmp" : "FKXW0Tmax.tmp")).string();
    file.present = jpeg::EncodeJpegFile(buffer, file.path, 100);
  }

  kxw::test::TempFolder folder_;
  CountingPages pages_;
  std::mutex pdfLock_;
  ViewGeometry view_;
  std::atomic<std::int32_t> cancel_{0};
  std::atomic<std::int32_t> state_{-1};
  int shown_ = 0;
  const QImage* lastShown_ = nullptr;
  PageSlot spread_[2];
  SpreadImages images_;
};

struct FitCase {
  const char* name;
  QSize left;  // page sizes in pixels
  QSize right;
  int rightType;     // the right page's type
  int rightIndex;    // -1: the odd last spread's missing page
  QRect leftPlace;   // where the pages land in the view
  QRect rightPlace;  // empty: the right half keeps the background
};

TEST_F(SpreadImagesTest, FitImageDrawsEachPageAtItsFittedPlace) {
  const std::vector<FitCase> cases = {
      // Reduced and stretched to fill their halves.
      {"large pages", {1200, 1800}, {1200, 1800}, kJpeg, 1, {0, 0, 499, 700}, {501, 0, 499, 700}},
      // Small pages keep their size, against the gutter, centred vertically.
      {"small pages", {400, 300}, {400, 300}, kJpeg, 1, {99, 200, 400, 300}, {501, 200, 400, 300}},
      {"odd last spread", {400, 300}, {400, 300}, kJpeg, -1, {99, 200, 400, 300}, {}},
      {"right page of a type without source",
       {400, 300},
       {400, 300},
       521,
       1,
       {99, 200, 400, 300},
       {}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    SolidJpegPage(0, c.left, Qt::red);
    SolidJpegPage(1, c.right, Qt::blue);
    SetSpread(kJpeg, 0, c.rightIndex);
    spread_[1].pageType = c.rightType;
    images_ = SpreadImages{};

    EXPECT_TRUE(RenderSpreadCurrentZoom(images_, spread_, Context(), false, false));
    EXPECT_TRUE(images_.fitDone);
    const QImage& fit = images_.fitBuffer;
    ASSERT_EQ(fit.size(), QSize(1000, 700));
    EXPECT_EQ(QRect(spread_[0].fit.fitX, spread_[0].fit.fitY, spread_[0].fit.fitWidth,
                    spread_[0].fit.fitHeight),
              c.leftPlace);
    EXPECT_TRUE(NearColour(fit.pixel(c.leftPlace.center()), qRgb(255, 0, 0)));
    EXPECT_TRUE(NearColour(fit.pixel(c.leftPlace.topLeft()), qRgb(255, 0, 0)));
    EXPECT_TRUE(NearColour(fit.pixel(c.leftPlace.bottomRight()), qRgb(255, 0, 0)));
    EXPECT_EQ(fit.pixel(499, 350), kBackground);  // the gutter
    EXPECT_EQ(fit.pixel(500, 350), kBackground);
    if (c.rightPlace.isEmpty()) {
      EXPECT_EQ(fit.pixel(750, 350), kBackground);
    } else {
      EXPECT_TRUE(NearColour(fit.pixel(c.rightPlace.center()), qRgb(0, 0, 255)));
      EXPECT_TRUE(NearColour(fit.pixel(c.rightPlace.bottomRight()), qRgb(0, 0, 255)));
    }
    if (c.leftPlace.top() > 0) {
      EXPECT_EQ(fit.pixel(c.leftPlace.left(), 10), kBackground);
    }
    for (PageSlot& page : spread_) page.Release();
  }
}

// A page that cannot be decoded leaves a white page in its place; the spread is done.
TEST_F(SpreadImagesTest, DamagedPageShowsWhiteAndTheSpreadIsDone) {
  const std::string djvu =
      test::MakeColourDjVu(jpeg::test::QuarterPicture(400, 300), folder_.path(), "c.djvu");
  pages_.SetBytes(0, djvu.substr(0, djvu.size() / 2));
  pages_.SetBytes(1, djvu);
  SetSpread(kDjVu);
  EXPECT_TRUE(RenderSpreadCurrentZoom(images_, spread_, Context(), false, false));
  EXPECT_TRUE(images_.fitDone);
  // The damaged page opened without a size: nothing drawn on its side.
  EXPECT_EQ(images_.fitBuffer.pixel(300, 350), kBackground);
  EXPECT_TRUE(NearColour(images_.fitBuffer.pixel(501 + 100, 200 + 75), qRgb(255, 0, 0)));
}

TEST_F(SpreadImagesTest, FitImageIsShownPageByPageOnlyForTheCurrentSpread) {
  SolidJpegPage(0, {400, 300}, Qt::red);
  SolidJpegPage(1, {400, 300}, Qt::blue);
  SetSpread(kJpeg);
  SpreadContext context = Context();
  bool current = false;
  context.isCurrentSpread = [&] { return current; };
  EXPECT_TRUE(RenderSpreadCurrentZoom(images_, spread_, context, true, false));
  EXPECT_EQ(shown_, 0);

  images_.Release();
  for (PageSlot& page : spread_) page.Release();
  current = true;
  EXPECT_TRUE(RenderSpreadCurrentZoom(images_, spread_, context, true, false));
  EXPECT_EQ(shown_, 2);
  EXPECT_EQ(lastShown_, &images_.fitBuffer);

  // Done already: shown only when asked to show a done image.
  EXPECT_TRUE(RenderSpreadCurrentZoom(images_, spread_, context, true, false));
  EXPECT_EQ(shown_, 2);
  EXPECT_TRUE(RenderSpreadCurrentZoom(images_, spread_, context, false, true));
  EXPECT_EQ(shown_, 3);
}

TEST_F(SpreadImagesTest, CancelledRunsStopAndLeaveTheImagesUndone) {
  SolidJpegPage(0, {400, 300}, Qt::red);
  SolidJpegPage(1, {400, 300}, Qt::blue);
  SetSpread(kJpeg);
  cancel_ = 1;
  EXPECT_FALSE(RenderSpreadCurrentZoom(images_, spread_, Context(), false, false));
  EXPECT_FALSE(RenderSpreadMaxZoom(images_, spread_, Context()));
  EXPECT_FALSE(images_.fitDone);
  EXPECT_FALSE(images_.maxZoomReady);
  cancel_ = 0;
  EXPECT_TRUE(RenderSpreadMaxZoom(images_, spread_, Context()));
  EXPECT_TRUE(images_.maxZoomReady);
  EXPECT_EQ(state_.load(), 3);
}

// A spread rendered once comes back from its cache files without decoding a page; a cache
// file that cannot be drawn is forgotten and the pages are rendered again.
TEST_F(SpreadImagesTest, CacheFilesStandInForThePages) {
  SolidJpegPage(0, {1200, 1800}, Qt::red);
  SolidJpegPage(1, {400, 300}, Qt::blue);
  SetSpread(kJpeg);
  SpreadContext context = Context();
  context.writeCache = [this](SpreadImages& images, SpreadImageKind kind) {
    WriteCacheFiles(images, kind);
  };
  ASSERT_TRUE(RenderSpreadCurrentZoom(images_, spread_, context, false, false));
  ASSERT_TRUE(RenderSpreadMaxZoom(images_, spread_, context));
  ASSERT_TRUE(images_.fitCache.present);
  ASSERT_TRUE(images_.maxZoomCache.present);
  const QImage fit = images_.fitBuffer.copy();
  const QImage maxZoom = images_.maxZoomImage.copy();

  struct CacheCase {
    const char* name;
    bool damaged;
  };
  for (const CacheCase c :
       {CacheCase{"good cache files", false}, CacheCase{"damaged cache files", true}}) {
    SCOPED_TRACE(c.name);
    images_.Release();
    for (PageSlot& page : spread_) page.Release();
    if (c.damaged) {
      for (const std::string& path : {images_.fitCache.path, images_.maxZoomCache.path}) {
        std::filesystem::resize_file(path, 200);
      }
    }
    pages_.reads = 0;

    EXPECT_TRUE(RenderSpreadMaxZoom(images_, spread_, context));
    EXPECT_TRUE(RenderSpreadCurrentZoom(images_, spread_, context, false, false));
    EXPECT_TRUE(images_.fitDone);
    // A damaged fit cache file was forgotten, then written anew from the pages.
    EXPECT_TRUE(images_.fitCache.present);
    EXPECT_GT(std::filesystem::file_size(images_.fitCache.path), 200u);
    EXPECT_EQ(images_.maxZoomCache.present, !c.damaged);
    EXPECT_LT(fx::CompareImages(images_.fitBuffer, fit).mean, 2.0);
    if (c.damaged) {
      // The fit image came from the pages; the maximum-zoom image waits for the next run.
      EXPECT_EQ(pages_.reads.load(), 2);
      EXPECT_FALSE(images_.maxZoomReady);
      EXPECT_TRUE(RenderSpreadMaxZoom(images_, spread_, context));
    } else {
      EXPECT_EQ(pages_.reads.load(), 0);
    }
    // Drawn back at the size it was written from, before any page was laid out.
    EXPECT_TRUE(images_.maxZoomReady);
    EXPECT_EQ(images_.maxZoomSize, maxZoom.size());
    EXPECT_LT(fx::CompareImages(images_.maxZoomImage, maxZoom).mean, 2.0);
  }
}

TEST_F(SpreadImagesTest, MaxZoomImageHoldsBothPagesOnTheZoomedCanvas) {
  SolidJpegPage(0, {400, 300}, Qt::red);
  SolidJpegPage(1, {400, 300}, Qt::blue);
  SetSpread(kJpeg);
  ASSERT_TRUE(RenderSpreadMaxZoom(images_, spread_, Context()));
  const ZoomedPage& left = spread_[0].Zoomed(ZoomUse::kMaxZoom).layout;
  const ZoomedPage& right = spread_[1].Zoomed(ZoomUse::kMaxZoom).layout;
  // Margins of 99 x 2 and 200 x 2 pixels, pages of 800 x 600, a gutter of 4.
  EXPECT_EQ(images_.maxZoomSize, QSize(198 + 800 + 4 + 800 + 198, 400 + 600 + 400));
  EXPECT_EQ(images_.maxZoomImage.size(), images_.maxZoomSize);
  const QImage& image = images_.maxZoomImage;
  EXPECT_TRUE(NearColour(image.pixel(left.leftMargin, left.topMargin), qRgb(255, 0, 0)));
  EXPECT_TRUE(
      NearColour(image.pixel(left.leftMargin + 799, left.topMargin + 599), qRgb(255, 0, 0)));
  EXPECT_EQ(image.pixel(left.leftMargin + 801, 700), kBackground);
  EXPECT_TRUE(NearColour(image.pixel(left.canvasWidth + 4, right.topMargin), qRgb(0, 0, 255)));
  EXPECT_EQ(image.pixel(10, 10), kBackground);
  EXPECT_EQ(state_.load(), 3);

  // The four buffers' memory: the view-sized fit buffer, the canvas at three bytes a pixel.
  ASSERT_TRUE(RenderSpreadCurrentZoom(images_, spread_, Context(), false, false));
  EXPECT_EQ(images_.MemoryBytes(), std::size_t{1000} * 700 * 4 + std::size_t{2000} * 1400 * 3);
}

struct ClickCase {
  const char* name;
  bool useStoredOffset;
  QPoint storedOffset;
  QPoint clickPoint;
};

// The click zoom shows the same window whether it is cut from the maximum-zoom image or
// rendered from the visible parts of the pages; DjVu pages count their rows from the bottom.
TEST_F(SpreadImagesTest, ClickZoomFromThePagesMatchesTheMaximumZoomImage) {
  const std::string djvuLeft =
      test::MakeColourDjVu(jpeg::test::QuarterPicture(600, 800), folder_.path(), "l.djvu");
  const std::string djvuRight =
      test::MakeBilevelDjVu(test::TextLikePicture(500, 700), folder_.path(), "r.djvu");
  const auto shapes = folder_ / "shapes.pdf";
  kxw::test::WriteFile(shapes, fx::MakePdf({fx::ShapesPage()}));
  const auto chinese = folder_ / "chinese.pdf";
  kxw::test::WriteFile(chinese, fx::MakePdf({fx::ChinesePage()}));

  const std::vector<ClickCase> clicks = {
      {"click in the left page", false, {}, {250, 300}},
      {"click in the right page", false, {}, {800, 500}},
      {"scrolled to the gutter", true, {600, 300}, {}},
      {"scrolled past the left page", true, {1010, 50}, {}},
      {"scrolled to the bottom right", true, {1000, 700}, {}},
  };
  for (const int type : {kDjVu, kPdf}) {
    SCOPED_TRACE(type);
    if (type == kDjVu) {
      pages_.SetBytes(0, djvuLeft);
      pages_.SetBytes(1, djvuRight);
    } else {
      pages_.SetBytes(0, shapes.string());
      pages_.SetBytes(1, chinese.string());
    }
    SetSpread(type);
    SpreadImages whole;
    ASSERT_TRUE(RenderSpreadMaxZoom(whole, spread_, Context()));
    for (const ClickCase& c : clicks) {
      SCOPED_TRACE(c.name);
      const ZoomWindowPlace place{c.useStoredOffset, c.storedOffset, c.clickPoint};
      const QPoint cut = ComposeClickZoomView(whole, spread_, Context(), place, false);

      SpreadImages fromPages;
      for (PageSlot& page : spread_) page.Zoomed(ZoomUse::kMaxZoom).regionRendered = false;
      const QPoint rendered = ComposeClickZoomView(fromPages, spread_, Context(), place, true);
      EXPECT_EQ(cut, rendered);
      if (!c.useStoredOffset) {
        EXPECT_EQ(rendered, c.clickPoint);  // trunc(p x 2 - p) keeps the point in place
      }
      EXPECT_EQ(lastShown_, &fromPages.clickZoomWindow);
      EXPECT_GT(PageShare(fromPages.clickZoomWindow), 0.1);
      const fx::ImageDifference difference =
          fx::CompareImages(fromPages.clickZoomWindow, whole.clickZoomWindow);
      EXPECT_LT(difference.mean, 1.0);
      EXPECT_LT(difference.fractionOff, 0.005);

      // Composed again at the same place without new rendering: the same window.
      const QImage first = fromPages.clickZoomWindow.copy();
      ComposeClickZoomView(fromPages, spread_, Context(), place, false);
      EXPECT_EQ(fx::CompareImages(fromPages.clickZoomWindow, first).largest, 0);
    }
    for (PageSlot& page : spread_) page.Release();
  }
}

// The step zoom renders the visible parts at the step factor: the window shows the same
// pixels as the whole pages rendered at that factor.
TEST_F(SpreadImagesTest, StepZoomShowsTheVisiblePartsAtTheStepFactor) {
  const auto shapes = folder_ / "shapes.pdf";
  kxw::test::WriteFile(shapes, fx::MakePdf({fx::ShapesPage()}));
  pages_.SetBytes(0, shapes.string());
  pages_.SetBytes(1, shapes.string());
  SetSpread(kPdf);
  const ZoomWindowPlace place{true, {300, 200}, {}};
  const QPoint position = ComposeStepZoomView(images_, spread_, Context(), place, true);
  EXPECT_EQ(position, QPoint(300, 200));
  EXPECT_EQ(lastShown_, &images_.stepZoomWindow);
  EXPECT_GT(PageShare(images_.stepZoomWindow), 0.5);

  // The same spread drawn whole at the step factor, then cut at the position.
  view_.maxZoomFactor = view_.stepZoomFactor;
  PageSlot reference[2];
  for (int i = 0; i < 2; ++i) {
    reference[i].pageIndex = i;
    reference[i].pageType = kPdf;
    reference[i].side = i;
  }
  SpreadImages whole;
  ASSERT_TRUE(RenderSpreadMaxZoom(whole, reference, Context()));
  const QImage expected = [&] {
    QImage window(1000, 700, QImage::Format_RGB32);
    window.fill(kBackground);
    QPainter painter(&window);
    painter.drawImage(QPoint(0, 0), whole.maxZoomImage, QRect(position, window.size()));
    return window;
  }();
  const fx::ImageDifference difference = fx::CompareImages(images_.stepZoomWindow, expected);
  EXPECT_LT(difference.mean, 1.0);
  EXPECT_LT(difference.fractionOff, 0.005);
}

}  // namespace
}  // namespace pagrin
