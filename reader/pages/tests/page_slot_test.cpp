#include "reader/pages/page_slot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include "platform/jpeg/tests/jpeg_fixtures.h"
#include "platform/pdf2/tests/pdf_fixtures.h"
#include "reader/pages/pages_log.h"
#include "reader/pages/tests/page_fixtures.h"
#include "reader/render/pdf_draw_process.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace pagrin {
namespace {

namespace fx = pdf2::test;
using jpeg::test::JpegKind;
using namespace test;  // the page types, NearColour

// A point of the image at fractions of its size.
struct Probe {
  double x;
  double y;
  QRgb colour;
};

// The value a JPEG page shows for `v`: every JPEG page gets contrast +14.
int Contrast14(int v) {
  return std::clamp(static_cast<int>(std::floor((v - 128) * 1.14 + 128 + 0.5)), 0, 255);
}
QRgb Contrast14(QRgb c) {
  return qRgb(Contrast14(qRed(c)), Contrast14(qGreen(c)), Contrast14(qBlue(c)));
}
QRgb Gray(int v) { return qRgb(v, v, v); }

// The quarter picture's colours at the quarters' centres.
std::vector<Probe> QuarterProbes(const std::function<QRgb(QRgb)>& seen) {
  std::vector<Probe> probes;
  const double at[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
  for (int i = 0; i < 4; ++i) {
    probes.push_back({at[i][0], at[i][1], seen(jpeg::test::kQuarterColours[i].rgb())});
  }
  return probes;
}

class PageSlotTest : public ::testing::Test {
 protected:
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const auto path = folder_ / name;
    kxw::test::WriteFile(path, bytes);
    return path.string();
  }
  std::string Pdf(const std::string& name, const std::vector<fx::PdfPage>& pages) {
    return WriteFile(name, fx::MakePdf(pages));
  }
  std::string Jpeg(const std::string& name, const QImage& picture, JpegKind kind) {
    return WriteFile(name, jpeg::test::EncodeTestJpeg(picture, kind));
  }
  // A slot of page 0 of the type holding the data.
  void Fill(PageSlot& slot, int type, const std::string& data, ToneSettings tone = {}) {
    slot.pageIndex = 0;
    slot.pageType = type;
    pages_.SetBytes(0, data, tone);
  }

  kxw::test::TempFolder folder_;
  test::MemoryPages pages_;
  std::mutex pdfLock_;
};

struct TypeCase {
  const char* name;
  int type;
  std::string data;  // the page's bytes or its file's path
  double width;      // the page size the opener reports
  double height;
  int depth;  // bits per pixel of the render
  std::vector<Probe> probes;
};

TEST_F(PageSlotTest, EveryPageTypeOpensAndRendersItsPage) {
  const QImage quarters = jpeg::test::QuarterPicture(320, 240);
  QImage halfBlack(600, 400, QImage::Format_RGB32);
  halfBlack.fill(Qt::white);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 300; ++x) halfBlack.setPixel(x, y, qRgb(0, 0, 0));
  }
  const std::string colourDjVu =
      test::MakeColourDjVu(jpeg::test::QuarterPicture(400, 600), folder_.path(), "c.djvu");
  const std::string bilevelDjVu = test::MakeBilevelDjVu(halfBlack, folder_.path(), "b.djvu");
  ASSERT_FALSE(colourDjVu.empty());
  ASSERT_FALSE(bilevelDjVu.empty());
  const std::string shapes = Pdf("shapes.pdf", {fx::ShapesPage()});
  const std::string twoPages = Pdf("two.pdf", {fx::ShapesPage(), fx::ChinesePage()});
  const auto same = [](QRgb c) { return c; };
  const auto contrast = [](QRgb c) { return Contrast14(c); };
  const auto gray = [](QRgb c) { return Contrast14(Gray(qGray(c))); };
  // The shapes page: its red block and its blue block, as fractions of the 300 x 400 page.
  const std::vector<Probe> shapeProbes = {{90.0 / 300, 1 - 65.0 / 400, qRgb(255, 0, 0)},
                                          {230.0 / 300, 1 - 320.0 / 400, qRgb(0, 0, 255)},
                                          {20.0 / 300, 1 - 200.0 / 400, qRgb(255, 255, 255)}};

  const std::vector<TypeCase> cases = {
      {"DjVu page with colour", kDjVu, colourDjVu, 400, 600, 24, QuarterProbes(same)},
      {"DjVu page of a mask only",
       kDjVu,
       bilevelDjVu,
       600,
       400,
       8,
       {{0.25, 0.5, Gray(0)}, {0.75, 0.5, Gray(255)}}},
      {"PDF page file", kPdf, shapes, 300, 400, 24, shapeProbes},
      {"PDF page file of two pages: the first shown", kPdf, twoPages, 300, 400, 24, shapeProbes},
      {"PDF page file, path ending in a zero byte", kPdf, shapes + std::string(1, '\0'), 300, 400,
       24, shapeProbes},
      {"PDF page file, second renderer", kQuill, shapes, 300, 400, 24, shapeProbes},
      {"colour JPEG", kJpeg, Jpeg("c.jpg", quarters, JpegKind::kColour), 320, 240, 24,
       QuarterProbes(contrast)},
      {"gray JPEG", kJpeg, Jpeg("g.jpg", quarters, JpegKind::kGray), 320, 240, 24,
       QuarterProbes(gray)},
      {"CMYK JPEG", kJpeg, Jpeg("k.jpg", quarters, JpegKind::kCmyk), 320, 240, 24,
       QuarterProbes(contrast)},
      {"progressive JPEG", kJpeg, Jpeg("p.jpg", quarters, JpegKind::kProgressive), 320, 240, 24,
       QuarterProbes(contrast)},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    PageSlot slot;
    Fill(slot, c.type, c.data);
    EXPECT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kOk);
    EXPECT_TRUE(slot.opened);
    EXPECT_NEAR(slot.pageWidth, c.width, 1e-9);
    EXPECT_NEAR(slot.pageHeight, c.height, 1e-9);

    for (const QSize full :
         {QSize(c.width * 0.75, c.height * 0.75), QSize(c.width * 1.5, c.height * 1.5)}) {
      const PageImage page = slot.Render(QRect(QPoint(0, 0), full), full);
      EXPECT_EQ(page.outcome, PageOutcome::kOk);
      ASSERT_EQ(page.image.bitsPerPixel(), c.depth);
      ASSERT_EQ(page.image.image().size(), full);
      for (const Probe& probe : c.probes) {
        const QPoint at(static_cast<int>(probe.x * full.width()),
                        static_cast<int>(probe.y * full.height()));
        const QRgb seen = page.image.image().pixel(at);
        EXPECT_TRUE(NearColour(seen, probe.colour, 40))
            << at.x() << "," << at.y() << " " << std::hex << seen << " " << probe.colour;
      }
    }
    slot.Release();
    EXPECT_FALSE(slot.opened);
    EXPECT_EQ(slot.pageWidth, 0.0);
  }
}

// A zoomed part of a JPEG page is the same part of the page scaled whole; a render whose
// spread is cancelled stops decoding and gives a blank page.
TEST_F(PageSlotTest, AJpegPageRendersAZoomedPartAndStopsWhenCancelled) {
  const std::string file = Jpeg("q.jpg", jpeg::test::QuarterPicture(320, 240), JpegKind::kColour);
  PageSlot slot;
  Fill(slot, kJpeg, file);
  std::atomic<std::int32_t> cancel{0};
  slot.cancel = &cancel;
  ASSERT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kOk);
  const QSize full(960, 720);
  const QRect bottomRight(480, 360, 480, 360);
  const PageImage part = slot.Render(bottomRight, full);
  ASSERT_EQ(part.outcome, PageOutcome::kOk);
  ASSERT_EQ(part.image.image().size(), bottomRight.size());
  EXPECT_TRUE(NearColour(part.image.image().pixel(240, 180), Contrast14(qRgb(255, 255, 255)), 40));
  const PageImage straddling = slot.Render(QRect(400, 300, 160, 120), full);
  ASSERT_EQ(straddling.image.image().size(), QSize(160, 120));
  EXPECT_TRUE(NearColour(straddling.image.image().pixel(20, 20), Contrast14(qRgb(255, 0, 0)), 40));
  EXPECT_TRUE(
      NearColour(straddling.image.image().pixel(140, 100), Contrast14(qRgb(255, 255, 255)), 40));

  cancel = 1;
  const PageImage stopped = slot.Render(QRect(QPoint(0, 0), full), full);
  EXPECT_EQ(stopped.outcome, PageOutcome::kUndecodable);
  EXPECT_EQ(stopped.image.bitsPerPixel(), 1);
}

// A PDF page's content can take hours to draw (forms drawing forms); a render whose spread is
// cancelled stops drawing and gives a blank page.
TEST_F(PageSlotTest, APdfPageStopsDrawingWhenCancelled) {
  fx::PdfPage busy;
  for (int i = 0; i < 200; ++i) busy.content += "0 0 1 rg 20 20 260 360 re f\n";
  const std::string file = Pdf("busy.pdf", {busy});
  for (const int type : {kPdf, kQuill}) {
    SCOPED_TRACE(type);
    PageSlot slot;
    Fill(slot, type, file);
    std::atomic<std::int32_t> cancel{0};
    slot.cancel = &cancel;
    ASSERT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kOk);
    const QSize full(300, 400);
    const PageImage drawn = slot.Render(QRect(QPoint(0, 0), full), full);
    ASSERT_EQ(drawn.outcome, PageOutcome::kOk);
    EXPECT_TRUE(NearColour(drawn.image.image().pixel(150, 200), qRgb(0, 0, 255)));

    cancel = 1;
    const PageImage stopped = slot.Render(QRect(QPoint(0, 0), full), full);
    EXPECT_EQ(stopped.outcome, PageOutcome::kUndecodable);
    EXPECT_EQ(stopped.image.bitsPerPixel(), 1);
  }
}

// A page made to draw for hours (forms drawing forms, a few kilobytes) is given up once its
// drawing has taken its bound of processor time: a white page, and from then on at once at
// every size, also after the slot was released and opened again.
TEST_F(PageSlotTest, APdfPageThatDrawsForeverIsGivenUpAfterItsBound) {
  const std::string file = Pdf("forms.pdf", {fx::FormsDrawingFormsPage(8, 10)});
  for (const int type : {kPdf, kQuill}) {
    SCOPED_TRACE(type);
    kxw::test::TraceRecorder trace("pagrin.pages");
    PageSlot slot;
    Fill(slot, type, file);
    std::atomic<std::int32_t> cancel{0};
    slot.cancel = &cancel;
    ASSERT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kOk);
    const QSize full(300, 400);
    const PageImage first = slot.Render(QRect(QPoint(0, 0), full), full);
    EXPECT_EQ(first.outcome, PageOutcome::kGivenUp);
    ASSERT_EQ(first.image.width(), 300);
    EXPECT_EQ(first.image.image().pixel(150, 200), qRgb(255, 255, 255));
    EXPECT_TRUE(slot.givenUp.load());

    slot.Release();
    ASSERT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kOk);
    const PageImage again = slot.Render(QRect(100, 100, 200, 300), QSize(900, 1200));
    EXPECT_EQ(again.outcome, PageOutcome::kGivenUp);
    EXPECT_EQ(again.image.width(), 200);
    // Given up once: the page was not drawn again.
    EXPECT_EQ(trace.Starting(QStringLiteral("page 0 ")).size(), 1) << "the trace names the page";
    EXPECT_TRUE(trace.Has(QStringList{"page 0 ", "given up"}));
  }
}

// The drawing program of this thread, as the PDF sources use it.
PdfDrawProcess& ThisThreadsProgram() {
  return PdfDrawProcess::ForThisThread({kPageDrawingBound, kPageDrawingMemory});
}

// Pages made to draw for ever or to take gigabytes, each by another construction, are given
// up by both engines: their drawing program is ended (its core, its memory and the PDF lock
// are free) and a normal page draws next on the same thread.
TEST_F(PageSlotTest, HostilePdfPagesAreGivenUpAndTheirDrawingEnded) {
  const std::string shapes = WriteFile("shapes.pdf", fx::MakePdf({fx::ShapesPage()}));
  const QSize full(300, 400);
  for (const fx::HostilePdf& hostile : fx::HostilePdfs()) {
    const std::string file = WriteFile(std::string(hostile.name) + ".pdf", hostile.bytes);
    for (const int type : {kPdf, kQuill}) {
      SCOPED_TRACE(std::string(hostile.name) + " " + std::to_string(type));
      PageSlot slot;
      Fill(slot, type, file);
      ASSERT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kOk);
      const PageImage page = slot.Render(QRect(QPoint(0, 0), full), full);
      EXPECT_EQ(page.outcome, PageOutcome::kGivenUp);
      EXPECT_EQ(page.image.width(), 300);
      EXPECT_EQ(ThisThreadsProgram().ProcessId(), -1) << "its drawing goes on";
      ASSERT_TRUE(pdfLock_.try_lock());
      pdfLock_.unlock();

      PageSlot normal;
      Fill(normal, type, shapes);
      ASSERT_EQ(normal.Open(pages_, pdfLock_), PageOutcome::kOk);
      const PageImage drawn = normal.Render(QRect(QPoint(0, 0), full), full);
      EXPECT_EQ(drawn.outcome, PageOutcome::kOk);
      EXPECT_TRUE(NearColour(drawn.image.image().pixel(45, 367), qRgb(255, 0, 0), 40));
    }
  }
}

// A spread cancelled while one of its pages draws for ever ends that drawing at once.
TEST_F(PageSlotTest, ACancelEndsAPdfDrawingThatNeverAsksForIt) {
  const std::vector<fx::HostilePdf> hostile = fx::HostilePdfs();
  const std::string file = WriteFile("tiling.pdf", hostile.front().bytes);
  for (const int type : {kPdf, kQuill}) {
    SCOPED_TRACE(type);
    PageSlot slot;
    Fill(slot, type, file);
    std::atomic<std::int32_t> cancel{0};
    slot.cancel = &cancel;
    ASSERT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kOk);
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      cancel = 1;
    });
    const QSize full(300, 400);
    const PageImage stopped = slot.Render(QRect(QPoint(0, 0), full), full);
    canceller.join();
    EXPECT_EQ(stopped.outcome, PageOutcome::kUndecodable);
    EXPECT_FALSE(slot.givenUp.load());
    EXPECT_EQ(ThisThreadsProgram().ProcessId(), -1);
  }
}

TEST_F(PageSlotTest, TypesWithoutPageSourceOpenAndShowNothing) {
  const std::string jpegFile = Jpeg("q.jpg", jpeg::test::QuarterPicture(64, 64), JpegKind::kColour);
  for (const int type : {521, 621, 0, 999}) {
    SCOPED_TRACE(type);
    PageSlot slot;
    Fill(slot, type, jpegFile);
    EXPECT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kNoPageSource);
    EXPECT_TRUE(slot.opened);
    EXPECT_EQ(slot.pageWidth, 0.0);
    const PageImage page = slot.Render(QRect(0, 0, 64, 64), QSize(64, 64));
    EXPECT_TRUE(page.image.isNull());
    EXPECT_EQ(page.outcome, PageOutcome::kNoPageSource);
  }
}

struct FailureCase {
  const char* name;
  int type;
  std::optional<std::string> data;  // none: the document has no data for the page
  PageOutcome outcome;              // reported by the renderer (and the opener unless it opened)
  bool opens;                       // the opener succeeds: the damage shows only in rendering
};

// A page that cannot be shown renders as a white page of the asked size and says why;
// nothing ends the program.
TEST_F(PageSlotTest, PagesThatCannotBeShownGiveABlankAndTheReason) {
  const QImage quarters = jpeg::test::QuarterPicture(320, 240);
  const std::string jpegBytes = jpeg::test::EncodeTestJpeg(quarters, JpegKind::kColour);
  const std::string progressive = jpeg::test::EncodeTestJpeg(quarters, JpegKind::kProgressive);
  const std::string djvu =
      test::MakeColourDjVu(jpeg::test::QuarterPicture(400, 600), folder_.path(), "c.djvu");
  const std::string bilevel =
      test::MakeBilevelDjVu(test::TextLikePicture(600, 800), folder_.path(), "b.djvu");
  const std::string pdf = fx::MakePdf({fx::ShapesPage()});
  using O = PageOutcome;
  const std::vector<FailureCase> cases = {
      {"DjVu page not downloaded", kDjVu, std::nullopt, O::kNotAvailable, false},
      {"PDF page not downloaded", kPdf, std::nullopt, O::kNotAvailable, false},
      {"JPEG page not downloaded", kJpeg, std::nullopt, O::kNotAvailable, false},
      {"PDF page file missing", kPdf, (folder_ / "none.pdf").string(), O::kNotAvailable, false},
      {"second renderer's page file missing", kQuill, (folder_ / "none.pdf").string(),
       O::kNotAvailable, false},
      {"JPEG page file missing", kJpeg, (folder_ / "none.jpg").string(), O::kNotAvailable, false},
      {"DjVu page cut in half", kDjVu, djvu.substr(0, djvu.size() / 2), O::kUndecodable, false},
      {"bilevel DjVu page cut in half", kDjVu, bilevel.substr(0, bilevel.size() / 2),
       O::kUndecodable, false},
      {"DjVu page cut to its header", kDjVu, djvu.substr(0, 24), O::kUndecodable, false},
      {"DjVu page of garbage", kDjVu, std::string(3000, '\x5a'), O::kUndecodable, false},
      {"JPEG cut in half", kJpeg, WriteFile("half.jpg", jpegBytes.substr(0, jpegBytes.size() / 2)),
       O::kUndecodable, true},
      {"progressive JPEG cut short", kJpeg,
       WriteFile("half-p.jpg", progressive.substr(0, progressive.size() * 2 / 3)), O::kUndecodable,
       true},
      {"JPEG cut in its header", kJpeg, WriteFile("head.jpg", jpegBytes.substr(0, 30)),
       O::kUndecodable, false},
      {"JPEG of zeros", kJpeg, WriteFile("zero.jpg", std::string(4000, '\0')), O::kUndecodable,
       false},
      // A few hundred bytes declaring 17000 x 17000 pixels: refused before any decoding.
      {"JPEG too small for the size it declares", kJpeg,
       WriteFile("huge.jpg", jpeg::test::WithDeclaredSize(
                                 jpeg::test::EncodeTestJpeg(jpeg::test::QuarterPicture(16, 16),
                                                            JpegKind::kGray),
                                 17000, 17000)),
       O::kUndecodable, false},
      {"PDF cut in half", kPdf, WriteFile("half.pdf", pdf.substr(0, 40)), O::kUndecodable, false},
      {"second renderer, PDF of garbage", kQuill, WriteFile("bad.pdf", std::string(900, 'q')),
       O::kUndecodable, false},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    PageSlot slot;
    slot.pageIndex = 3;
    slot.pageType = c.type;
    test::MemoryPages pages;
    if (c.data) pages.SetBytes(3, *c.data);
    const PageOutcome opened = slot.Open(pages, pdfLock_);
    EXPECT_TRUE(slot.opened);
    if (c.opens) {
      EXPECT_EQ(opened, PageOutcome::kOk);
    } else {
      EXPECT_EQ(opened, c.outcome);
    }
    const QSize full(160, 120);
    const PageImage page = slot.Render(QRect(QPoint(0, 0), full), full);
    EXPECT_EQ(page.outcome, c.outcome);
    ASSERT_EQ(page.image.image().size(), full);
    EXPECT_EQ(page.image.bitsPerPixel(), 1);
    EXPECT_EQ(page.image.image().pixel(80, 60), qRgb(255, 255, 255));
    // No PDF lock is left held.
    ASSERT_TRUE(pdfLock_.try_lock());
    pdfLock_.unlock();
  }
}

// The blank of a page that cannot be shown is the paper of its type: DjVu pages show it
// through the pack's tone, the other types white.
TEST_F(PageSlotTest, TheBlankOfAFailedPageTakesThePackToneOnlyForDjVu) {
  ToneSettings darker;
  darker.enabled = 1;
  darker.brightness = -50;
  const std::string missing = (folder_ / "none.file").string();
  const struct {
    int type;
    std::string data;
    bool toned;
  } cases[] = {{kDjVu, std::string(3000, '\x5a'), true},
               {kPdf, missing, false},
               {kQuill, missing, false},
               {kJpeg, missing, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    PageSlot slot;
    Fill(slot, c.type, c.data, darker);
    EXPECT_NE(slot.Open(pages_, pdfLock_), PageOutcome::kOk);
    const QImage image = slot.Render(QRect(0, 0, 20, 10), QSize(20, 10)).image.image();
    ASSERT_EQ(image.size(), QSize(20, 10));
    if (c.toned) {
      EXPECT_LT(qRed(image.pixel(10, 5)), 200);
    } else {
      EXPECT_EQ(image.pixel(10, 5), qRgb(255, 255, 255));
    }
  }
}

// A page that cannot be decoded shows the user only a blank: the reader's trace names it.
TEST_F(PageSlotTest, TheTraceNamesAPageThatCannotBeDecoded) {
  EXPECT_FALSE(lcPages().isDebugEnabled());  // users see nothing unless they ask
  kxw::test::TraceRecorder trace("pagrin.pages");
  PageSlot slot;
  slot.pageIndex = 3;
  slot.pageType = kDjVu;
  pages_.SetBytes(3, std::string(3000, '\x5a'));
  EXPECT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kUndecodable);
  EXPECT_TRUE(trace.Has("page 3 of type 121 cannot be opened"));
}

// The missing right page of an odd last spread opens without asking the document.
TEST_F(PageSlotTest, MissingRightPageOpensEmpty) {
  PageSlot slot;
  slot.pageIndex = -1;
  slot.pageType = kDjVu;
  pages_.SetBytes(-1, "not asked for");
  EXPECT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kNotAvailable);
  EXPECT_EQ(slot.pageWidth, 0.0);
  EXPECT_TRUE(slot.Render(QRect(), QSize()).image.isNull());
}

struct PdfCase {
  const char* name;
  int type;
  fx::PdfPage page;
  QSize full;
  QRect visible;  // the part rendered
  double meanLimit = 1.5;
};

// PDF pages are drawn as poppler's own command-line renderer draws them at the same
// resolution, cropped and turned pages included.
TEST_F(PageSlotTest, PdfPagesMatchPdftoppm) {
  fx::PdfPage turned = fx::ShapesPage();
  turned.rotate = 90;
  fx::PdfPage cropped = fx::ShapesPage();
  cropped.cropBox = "[40 50 260 330]";
  fx::PdfPage a4 = fx::ShapesPage();
  a4.mediaBox = "[0 0 595.276 841.89]";
  fx::PdfPage large = fx::ShapesPage();
  large.mediaBox = "[0 0 600 800]";
  const std::vector<PdfCase> cases = {
      {"plain, fitted", kPdf, fx::ShapesPage(), {240, 320}, {0, 0, 240, 320}},
      {"plain, a part of the zoomed page",
       kPdf,
       fx::ShapesPage(),
       {900, 1200},
       {150, 400, 500, 300}},
      {"turned 90", kPdf, turned, {320, 240}, {0, 0, 320, 240}},
      {"cropped", kPdf, cropped, {220, 280}, {0, 0, 220, 280}},
      {"cropped, a part at twice the size", kPdf, cropped, {440, 560}, {100, 100, 300, 200}},
      {"A4 fitted to 400 pixels", kPdf, a4, {400, 566}, {0, 0, 400, 566}},
      {"Chinese text", kPdf, fx::ChinesePage(), {600, 240}, {0, 0, 600, 240}},
      {"second renderer, plain", kQuill, fx::ShapesPage(), {300, 400}, {0, 0, 300, 400}},
      {"second renderer, turned", kQuill, turned, {400, 300}, {0, 0, 400, 300}},
      {"second renderer, Chinese text", kQuill, fx::ChinesePage(), {600, 240}, {0, 0, 600, 240}},
      // Drawn whole at the larger scale (62.5 %), then reduced to 300 x 500 and cut.
      {"second renderer, stretched", kQuill, large, {300, 500}, {0, 0, 300, 500}, 4.0},
      {"second renderer, a part", kQuill, large, {300, 500}, {50, 100, 200, 150}, 4.0},
  };
  for (const PdfCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Pdf("page.pdf", {c.page});
    PageSlot slot;
    Fill(slot, c.type, path);
    ASSERT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kOk);
    const PageImage page = slot.Render(c.visible, c.full);
    ASSERT_EQ(page.image.image().size(), c.visible.size());

    const double dpiX = c.full.width() / slot.pageWidth * 72;
    const double dpiY = c.full.height() / slot.pageHeight * 72;
    const QImage reference = fx::RenderWithPdftoppm(path, 1, dpiX, dpiY, c.visible, folder_.path());
    ASSERT_FALSE(reference.isNull());
    const fx::ImageDifference difference = fx::CompareImages(page.image.image(), reference);
    EXPECT_LT(difference.mean, c.meanLimit);
    EXPECT_LT(difference.fractionOff, 0.01);
  }
}

// A page file without pages opens with size 0 and shows nothing.
TEST_F(PageSlotTest, PdfFileWithoutPagesHasNoSize) {
  const std::string empty = Pdf("empty.pdf", {});
  for (const int type : {kPdf, kQuill}) {
    SCOPED_TRACE(type);
    PageSlot slot;
    Fill(slot, type, empty);
    EXPECT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kOk);
    EXPECT_EQ(slot.pageWidth, 0.0);
    EXPECT_EQ(slot.pageHeight, 0.0);
    EXPECT_TRUE(slot.Render(QRect(), QSize()).image.isNull());
  }
}

// A Chinese PDF page whose fonts are not embedded shows its text.
TEST_F(PageSlotTest, ChinesePdfShowsItsText) {
  const std::string path = Pdf("chinese.pdf", {fx::ChinesePage()});
  for (const int type : {kPdf, kQuill}) {
    SCOPED_TRACE(type);
    PageSlot slot;
    Fill(slot, type, path);
    ASSERT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kOk);
    const double scale = 2.0;
    const QSize full(static_cast<int>(slot.pageWidth * scale),
                     static_cast<int>(slot.pageHeight * scale));
    const QImage image = slot.Render(QRect(QPoint(0, 0), full), full).image.image();
    for (const fx::GlyphSquare& glyph : fx::kChineseGlyphs) {
      const QRect square = fx::PointsToPixels(glyph.x, glyph.y, 48, slot.pageHeight, scale);
      EXPECT_GT(fx::CountDarkPixels(image, square), square.width() * square.height() / 20)
          << glyph.x;
    }
  }
}

// JPEG pages always show with contrast +14 and nothing else, whatever tone the pack gives;
// DjVu pages take the pack's tone; PDF pages none.
TEST_F(PageSlotTest, ToneOfEachPageType) {
  QImage gray(64, 48, QImage::Format_RGB888);
  gray.fill(qRgb(200, 200, 200));
  const std::string jpegFile = Jpeg("g.jpg", gray, JpegKind::kGray);
  const std::string djvu = test::MakeColourDjVu(gray, folder_.path(), "g.djvu");
  const std::string pdf = Pdf("white.pdf", {fx::PdfPage{}});
  ToneSettings darker;
  darker.enabled = 1;
  darker.brightness = -50;
  ToneSettings gamma;
  gamma.enabled = 1;
  gamma.gamma = 2.0;
  struct ToneCase {
    const char* name;
    int type;
    std::string data;
    ToneSettings tone;
    int expected;
  };
  const std::vector<ToneCase> cases = {
      {"JPEG, neutral tone", kJpeg, jpegFile, {}, 210},
      {"JPEG, darker tone of the pack", kJpeg, jpegFile, darker, 210},
      {"JPEG, gamma of the pack", kJpeg, jpegFile, gamma, 210},
      {"DjVu, neutral tone", kDjVu, djvu, {}, 200},
      {"DjVu, darker tone of the pack", kDjVu, djvu, darker, 100},
      {"PDF, darker tone of the pack", kPdf, pdf, darker, 255},
  };
  for (const ToneCase& c : cases) {
    SCOPED_TRACE(c.name);
    PageSlot slot;
    Fill(slot, c.type, c.data, c.tone);
    ASSERT_EQ(slot.Open(pages_, pdfLock_), PageOutcome::kOk);
    EXPECT_EQ(slot.tone.brightness, c.tone.brightness);
    const QImage image = slot.Render(QRect(0, 0, 32, 24), QSize(32, 24)).image.image();
    EXPECT_NEAR(qRed(image.pixel(16, 12)), c.expected, 3);
  }
}

// Slots of PDF pages open, render and go away on several threads at once, all under the
// one PDF lock, and each gets its own page.
TEST_F(PageSlotTest, PdfSlotsOnSeveralThreads) {
  const std::string shapes = Pdf("shapes.pdf", {fx::ShapesPage()});
  const std::string chinese = Pdf("chinese.pdf", {fx::ChinesePage()});
  test::MemoryPages pages;
  pages.SetBytes(0, shapes);
  pages.SetBytes(1, chinese);
  const QSize full(150, 200);
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        PageSlot slot;
        slot.pageIndex = t % 2;
        slot.pageType = t < 2 ? kPdf : kQuill;
        if (slot.Open(pages, pdfLock_) != PageOutcome::kOk) continue;
        const QImage image = slot.Render(QRect(QPoint(0, 0), full), full).image.image();
        // The shapes page has its red block, the Chinese page none.
        const bool red = NearColour(image.pixel(45, 167), qRgb(255, 0, 0), 40);
        if (red == (slot.pageIndex == 0)) ++good;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 20);
}

}  // namespace
}  // namespace pagrin
