// The PDF drawing program through its watcher: the same pixels as the engine in this
// process, a drawing over its memory bound given up with the program ended, a program that
// went started again.
#include "reader/render/pdf_draw_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/pdf2/tests/pdf_fixtures.h"
#include "reader/render/pdf_page_renderer.h"
#include "tests/support/test_folder.h"

namespace pagrin {
namespace {

std::int64_t ResidentBytes(pid_t pid) {
  char name[64];
  std::snprintf(name, sizeof name, "/proc/%d/statm", static_cast<int>(pid));
  FILE* file = std::fopen(name, "r");
  long long size = 0;
  long long resident = 0;
  if (file) {
    if (std::fscanf(file, "%lld %lld", &size, &resident) != 2) resident = 0;
    std::fclose(file);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

pdfdraw::Request Area(QSize full, QRect visible) {
  pdfdraw::Request request;
  request.engine = pdfdraw::Engine::kPoppler;
  request.fullWidth = full.width();
  request.fullHeight = full.height();
  request.x = visible.x();
  request.y = visible.y();
  request.width = visible.width();
  request.height = visible.height();
  return request;
}

class PdfDrawProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PdfDrawProcess::SetProgram(PAGRIN_PDFDRAW_PROGRAM);
    kxw::test::WriteFile(shapes_, pdf2::test::MakePdf({pdf2::test::ShapesPage()}));
  }

  kxw::test::TempFolder folder_;
  const std::string shapes_ = (folder_.path() / "shapes.pdf").string();
};

TEST_F(PdfDrawProcessTest, DrawsThePixelsOfTheEngineInThisProcess) {
  PdfDrawProcess program(PdfDrawBounds{});
  const PdfOpenAnswer opened = program.Open(pdfdraw::Engine::kPoppler, shapes_);
  ASSERT_EQ(opened.outcome, PdfDrawOutcome::kDone);
  EXPECT_EQ(opened.pageCount, 1);
  EXPECT_EQ(opened.pageWidth, 300.0);
  EXPECT_EQ(opened.pageHeight, 400.0);
  PdfPageRenderer here;
  ASSERT_TRUE(here.Open(shapes_, "", ""));
  for (const QRect visible : {QRect(0, 0, 450, 600), QRect(37, 91, 201, 133)}) {
    const PdfDrawAnswer drawn = program.Draw(Area({450, 600}, visible), shapes_);
    ASSERT_EQ(drawn.outcome, PdfDrawOutcome::kDone);
    EXPECT_TRUE(drawn.image.image() == here.DrawArea(1, 450, 600, visible).image());
  }
  EXPECT_EQ(program.Open(pdfdraw::Engine::kPoppler, shapes_ + ".missing").outcome,
            PdfDrawOutcome::kNotOpened);
}

// A drawing that takes more memory than its bound is given up and its program ended; the
// next drawing starts another program. So is a program that went between two drawings.
TEST_F(PdfDrawProcessTest, ADrawingOverItsMemoryBoundIsGivenUp) {
  PdfDrawProcess roomy(PdfDrawBounds{});
  ASSERT_EQ(roomy.Open(pdfdraw::Engine::kPoppler, shapes_).outcome, PdfDrawOutcome::kDone);
  const std::int64_t idle = ResidentBytes(roomy.ProcessId());
  ASSERT_GT(idle, 0);

  // Within the bound of time: only the memory bound ends it.
  const PdfDrawAnswer allowed = roomy.Draw(Area({3000, 4000}, {0, 0, 3000, 4000}), shapes_);
  ASSERT_EQ(allowed.outcome, PdfDrawOutcome::kDone);
  PdfDrawProcess tight(PdfDrawBounds{std::chrono::milliseconds(3000), idle + (24 << 20)});
  // 3,000 x 4,000 pixels: 36 MB for the engine's bitmap alone.
  const PdfDrawAnswer large = tight.Draw(Area({3000, 4000}, {0, 0, 3000, 4000}), shapes_);
  EXPECT_EQ(large.outcome, PdfDrawOutcome::kGivenUp);
  EXPECT_EQ(tight.ProcessId(), -1);
  const PdfDrawAnswer small = tight.Draw(Area({300, 400}, {0, 0, 300, 400}), shapes_);
  ASSERT_EQ(small.outcome, PdfDrawOutcome::kDone);
  EXPECT_EQ(small.image.width(), 300);

  kill(tight.ProcessId(), SIGKILL);
  waitpid(tight.ProcessId(), nullptr, 0);
  EXPECT_EQ(tight.Draw(Area({300, 400}, {0, 0, 300, 400}), shapes_).outcome, PdfDrawOutcome::kDone);
}

TEST_F(PdfDrawProcessTest, AMissingProgramDrawsNothing) {
  PdfDrawProcess::SetProgram((folder_.path() / "no-such-program").string());
  PdfDrawProcess program(PdfDrawBounds{});
  EXPECT_EQ(program.Open(pdfdraw::Engine::kPoppler, shapes_).outcome, PdfDrawOutcome::kNoProgram);
  PdfDrawProcess::SetProgram(PAGRIN_PDFDRAW_PROGRAM);
}

}  // namespace
}  // namespace pagrin
