// The spread workers with real DjVu pages and no widgets: the background chain, the page
// turn with its take-over, failures, stops and many turns at once. Also built with
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/pdf2/tests/pdf_fixtures.h"
#include "reader/spreads/render_cache.h"
#include "reader/spreads/tests/scheduler_fixture.h"

namespace pagrin::test {
namespace {

using std::chrono::milliseconds;

// Waits (at most a minute) until a worker has begun to read the page.
bool ReadStarted(const TestPages& pages, int page) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (pages.Reads(page) == 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// Opens the gate from another thread after a while, so that a wait on the test's thread
// meets a worker that is still held.
class LateOpener {
 public:
  explicit LateOpener(ReadGate& gate)
      : thread_([&gate] {
          std::this_thread::sleep_for(milliseconds(100));
          gate.Open();
        }) {}
  ~LateOpener() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST_F(SchedulerTest, TheBackgroundRendersEverySpreadAheadAndKeepsOnlyItsCacheFiles) {
  Build(9);
  ShowFirst();
  Serve();

  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Spread(i).images.fitCache.present);
    EXPECT_TRUE(HasJpegCacheFile(i, SpreadImageKind::kFit));
  }
  // The spread on display keeps its pages and its maximum-zoom image, cached too.
  EXPECT_TRUE(Spread(0).images.maxZoomReady);
  EXPECT_TRUE(Spread(0).pages[0].opened);
  EXPECT_TRUE(HasJpegCacheFile(0, SpreadImageKind::kMaxZoom));
  // The others hold nothing but their cache files.
  for (int i = 1; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Spread(i).images.fitBuffer.isNull());
    EXPECT_FALSE(Spread(i).pages[0].opened);
    EXPECT_EQ(Spread(i).state.load(), kSpreadDone);
  }
  // Every page was decoded once: the chain never renders a spread twice.
  for (int page = 0; page < 9; ++page) EXPECT_EQ(source_.Reads(page), 1) << page;
  EXPECT_LE(scheduler_.PeakWorkers(), 2);
  EXPECT_EQ(state_.BackgroundSpread, nullptr);
}

TEST_F(SchedulerTest, ADocumentOfOneSpreadRunsOnlyItsForegroundWorker) {
  Build(1);
  ShowFirst();
  Serve();
  EXPECT_EQ(scheduler_.PeakWorkers(), 1);
  EXPECT_EQ(source_.Reads(0), 1);
  EXPECT_TRUE(Spread(0).images.fitCache.present);
  EXPECT_TRUE(Spread(0).images.maxZoomReady);
}

TEST_F(SchedulerTest, AViewBelow500PixelsGetsNoCacheFilesAndEachSpreadOneBackgroundRun) {
  Build(6, QSize(640, 480));
  ShowFirst();
  Serve();
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(
        std::filesystem::exists(CacheFilePath(state_.TempFolder, i, SpreadImageKind::kFit)));
  for (int page = 0; page < 6; ++page) EXPECT_EQ(source_.Reads(page), 1) << page;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Spread(i).backgroundTried) << i;

  // Another turn starts the chain again: no spread is rendered in the background again.
  Turn(1);
  Serve();
  EXPECT_EQ(source_.Reads(0), 1);
  EXPECT_EQ(source_.Reads(4), 1);
  EXPECT_LE(scheduler_.PeakWorkers(), 2);
}

TEST_F(SchedulerTest, ACandidateThatHasNotArrivedEndsTheSearchUntilTheNextTurn) {
  Build(8);
  host_.downloadedSpreads = 2;
  ShowFirst();
  Serve();
  EXPECT_TRUE(Spread(1).images.fitCache.present);
  EXPECT_FALSE(Spread(2).images.fitCache.present);
  EXPECT_FALSE(Spread(3).images.fitCache.present);
  EXPECT_EQ(source_.Reads(4), 0);
  EXPECT_EQ(state_.BackgroundSpread, nullptr);

  host_.downloadedSpreads = 4;
  Turn(1);
  Serve();
  EXPECT_TRUE(Spread(2).images.fitCache.present);
  EXPECT_TRUE(Spread(3).images.fitCache.present);
}

TEST_F(SchedulerTest, TurningToTheSpreadRenderedInTheBackgroundTakesOverItsRun) {
  Build(6);
  source_.heldPages = {2};  // the background run of spread 1 waits in its left page
  ShowFirst();
  ASSERT_TRUE(ServeOne());  // the foreground run's message starts spread 1's background run
  ASSERT_EQ(state_.BackgroundSpread, &Spread(1));

  {
    GateWatchdog watchdog(source_.gate);
    Turn(1);
    // The turn did not wait for the run: it goes on as the spread's own.
    EXPECT_FALSE(watchdog.OpenNow()) << "the turn waited for the background run";
  }
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(state_.CurrentSpread, &Spread(1));
  Serve();
  // Nothing was rendered twice; the foreground run that followed drew the maximum zoom.
  EXPECT_EQ(source_.Reads(2), 1);
  EXPECT_EQ(source_.Reads(3), 1);
  EXPECT_TRUE(Spread(1).images.fitDone);
  EXPECT_TRUE(Spread(1).images.maxZoomReady);
  // The chain goes on from the new foreground run; the previous spread was released.
  EXPECT_TRUE(Spread(2).images.fitCache.present);
  EXPECT_TRUE(Spread(0).images.fitBuffer.isNull());
  EXPECT_LE(scheduler_.PeakWorkers(), 2);
}

// A turn never waits for the run of the spread it leaves, even one held inside a step
// (here reading its page): that run is cancelled, ends by itself and releases its spread.
TEST_F(SchedulerTest, ATurnNeverWaitsForTheRunOfTheSpreadItLeaves) {
  Build(8);
  source_.heldPages = {0};
  ShowFirst();
  ASSERT_TRUE(ReadStarted(source_, 0));
  {
    GateWatchdog watchdog(source_.gate);
    Turn(1);
    EXPECT_TRUE(scheduler_.IsWorkerRunning(Spread(0)));
    EXPECT_EQ(Spread(0).cancel.load(), 1);
    EXPECT_LE(scheduler_.LiveWorkers(), 2);  // the cancelled run and the new spread's
    EXPECT_FALSE(watchdog.OpenNow()) << "the turn waited for the run it left";
  }
  Serve();
  EXPECT_TRUE(Spread(1).images.fitDone);
  EXPECT_TRUE(Spread(1).images.maxZoomReady);
  EXPECT_TRUE(Spread(0).images.fitBuffer.isNull());
  EXPECT_FALSE(Spread(0).pages[0].opened);
  EXPECT_EQ(Spread(0).state.load(), kSpreadDone);
  EXPECT_LE(scheduler_.PeakWorkers(), 2);
}

// A spread of PDF page files left while both places are taken: a page of a PDF engine takes
// the PDF lock to go, which a worker drawing a PDF page holds for as long as it draws. The
// turn leaves the spread to a worker and returns at once; the spread goes once a place is.
TEST_F(SchedulerTest, ATurnNeverWaitsForThePdfLockToLetGoTheSpreadItLeaves) {
  Build(8);
  const std::filesystem::path file = folder_ / "shapes.pdf";
  kxw::test::WriteFile(file, pdf2::test::MakePdf({pdf2::test::ShapesPage()}));
  source_.pages.SetPath(0, file.string());
  source_.pages.SetPath(1, file.string());
  InitSpreadPages(Spread(0), 0, 0, kPdf, 1, kPdf);
  // Both places taken: the background run of spread 1 and a run of spread 3, held.
  source_.heldPages = {2, 6};
  ShowFirst();
  ASSERT_TRUE(ServeOne());
  ASSERT_TRUE(Spread(0).images.fitDone);
  ASSERT_TRUE(Spread(0).pages[0].opened);
  ASSERT_TRUE(ReadStarted(source_, 2));
  ASSERT_TRUE(scheduler_.StartSpreadWorker(Spread(3), {.open = true}));
  ASSERT_TRUE(ReadStarted(source_, 6));
  {
    // As a worker drawing a PDF page holds it.
    LockHolder holder(PdfLock());
    Turn(2);
    EXPECT_FALSE(holder.Release()) << "the turn waited for the PDF lock";
  }
  source_.gate.Open();
  Serve();
  EXPECT_FALSE(Spread(0).pages[0].opened);
  EXPECT_FALSE(Spread(0).pages[1].opened);
  EXPECT_TRUE(Spread(0).images.fitBuffer.isNull());
  EXPECT_EQ(Spread(0).state.load(), kSpreadDone);
  EXPECT_TRUE(Spread(2).images.fitDone);
  EXPECT_LE(scheduler_.PeakWorkers(), 2);
}

// Fast turns while two runs are held: every turn returns at once, no third worker starts,
// and once the runs are let go only the last target is rendered.
TEST_F(SchedulerTest, FastTurnsKeepTwoWorkersAndRenderTheLastTarget) {
  Build(12);
  source_.heldPages = {0, 2};
  ShowFirst();
  ASSERT_TRUE(ReadStarted(source_, 0));
  {
    GateWatchdog watchdog(source_.gate);
    for (const int target : {1, 2, 3, 4}) {
      Turn(target);
      if (target == 1) {
        ASSERT_TRUE(ReadStarted(source_, 2));
      }
      ASSERT_LE(scheduler_.LiveWorkers(), 2);
    }
    EXPECT_EQ(source_.Reads(4), 0) << "a third worker started";
    EXPECT_FALSE(watchdog.OpenNow()) << "a turn waited for a held run";
  }
  Serve();
  EXPECT_TRUE(Spread(4).images.fitDone);
  EXPECT_TRUE(Spread(4).images.maxZoomReady);
  EXPECT_EQ(source_.Reads(8), 1);
  for (const int left : {0, 1, 2, 3}) {
    SCOPED_TRACE(left);
    EXPECT_FALSE(Spread(left).pages[0].opened);
    EXPECT_TRUE(Spread(left).images.maxZoomImage.isNull());
  }
  EXPECT_LE(scheduler_.PeakWorkers(), 2);
  EXPECT_EQ(scheduler_.LiveWorkers(), 0);
}

// The runs of every spread, foreground and background, over many turns, go on the same two
// threads, which were ready (their DjVu contexts made) before the first spread was shown, as
// was the third, which draws only the right page of the spread on display.
TEST_F(SchedulerTest, RunsOfEveryTurnGoOnTheSameTwoThreads) {
  Build(16);
  const auto ready = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (scheduler_.ReadyThreads() < 3 && std::chrono::steady_clock::now() < ready)
    std::this_thread::sleep_for(milliseconds(1));
  ASSERT_EQ(scheduler_.ReadyThreads(), 3);
  ShowFirst();
  Serve();
  for (const int target : {5, 2, 7, 1, 6}) {
    Turn(target);
    Serve();
  }
  for (int page = 0; page < 16; ++page) EXPECT_GE(source_.Reads(page), 1) << page;
  const std::set<long> threads = source_.ReaderThreads();
  EXPECT_LE(threads.size(), 2u);
  EXPECT_EQ(threads.count(static_cast<long>(gettid())), 0u) << "a page was read on the main thread";
}

StepZoomRequest StepRequest(int spread, float factor, std::uint64_t id) {
  StepZoomRequest request;
  request.id = id;
  request.spreadIndex = spread;
  request.factor = factor;
  request.baseFactor = 1.0f;
  request.base = QPoint(40, 30);
  return request;
}

// The step zoom's window is asked for while the spread's run is held inside a page read:
// the request returns at once, and that worker composes the window once it goes on.
TEST_F(SchedulerTest, AStepZoomWindowIsComposedByTheSpreadsOwnWorker) {
  Build(8);
  source_.heldPages = {1};
  ShowFirst();
  ASSERT_TRUE(ReadStarted(source_, 1));
  {
    GateWatchdog watchdog(source_.gate);
    scheduler_.ComposeStepZoom(StepRequest(0, 3.0f, 1));
    scheduler_.ComposeStepZoom(StepRequest(0, 4.0f, 2));  // replaces the first
    EXPECT_TRUE(host_.StepZoomWindows(1, milliseconds(0)).empty());
    EXPECT_FALSE(watchdog.OpenNow()) << "asking for the window waited for the held run";
  }
  const std::vector<StepZoomWindow> windows = host_.StepZoomWindows(1, std::chrono::minutes(1));
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].id, 2u);
  EXPECT_EQ(windows[0].factor, 4.0f);
  // The position scaled from factor 1 to 4, inside the canvas of two 600 x 800 pages fitted
  // to a 1000 x 700 view.
  EXPECT_EQ(windows[0].offset, QPoint(160, 120));
  EXPECT_GT(windows[0].canvas.width(), 1000);
  EXPECT_EQ(windows[0].window.size(), QSize(1000, 700));
  EXPECT_EQ(Spread(0).storedOffset, QPoint(160, 120));
  Serve();
  for (int page = 0; page < 2; ++page) EXPECT_EQ(source_.Reads(page), 1) << page;
}

// With no run of the spread going, a run of its own composes the window; its end starts no
// background work.
TEST_F(SchedulerTest, AStepZoomWindowOfAnIdleSpreadGetsARunOfItsOwn) {
  Build(2);
  ShowFirst();
  Serve();
  ASSERT_FALSE(scheduler_.IsWorkerRunning(Spread(0)));
  const int readsBefore = source_.Reads(0);
  scheduler_.ComposeStepZoom(StepRequest(0, 2.0f, 7));
  const std::vector<StepZoomWindow> windows = host_.StepZoomWindows(1, std::chrono::minutes(1));
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].id, 7u);
  EXPECT_EQ(windows[0].offset, QPoint(80, 60));
  Serve();
  EXPECT_EQ(source_.Reads(0), readsBefore);  // its pages stayed open
  EXPECT_TRUE(Spread(0).images.maxZoomReady);
  EXPECT_EQ(scheduler_.LiveWorkers(), 0);
  EXPECT_EQ(scheduler_.PeakWorkers(), 1);
}

TEST_F(SchedulerTest, AStepThatThrowsMarksItsSpreadTriedAndTheChainGoesOn) {
  Build(8);
  source_.failingPage = 3;  // the right page of spread 1
  ShowFirst();
  Serve();
  EXPECT_TRUE(Spread(1).backgroundTried);
  EXPECT_FALSE(Spread(1).images.fitCache.present);
  EXPECT_EQ(Spread(1).state.load(), kSpreadDone);
  EXPECT_TRUE(Spread(2).images.fitCache.present);
  EXPECT_TRUE(Spread(3).images.fitCache.present);
  EXPECT_EQ(source_.Reads(3), 1);

  Turn(2);
  Serve();
  EXPECT_EQ(source_.Reads(3), 1);  // not tried again
}

TEST_F(SchedulerTest, StoppingEndsEveryWorkerAndDropsItsMessages) {
  Build(6);
  source_.heldPages = {2};
  ShowFirst();
  ASSERT_TRUE(ServeOne());
  ASSERT_TRUE(scheduler_.IsWorkerRunning(Spread(1)));
  {
    LateOpener opener(source_.gate);
    scheduler_.StopAllWorkers();
  }
  EXPECT_EQ(scheduler_.LiveWorkers(), 0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(scheduler_.IsWorkerRunning(Spread(i)));
    EXPECT_TRUE(Spread(i).images.fitBuffer.isNull());
    EXPECT_FALSE(Spread(i).pages[0].opened);
  }
  // Whatever was posted before the stop belongs to no document now.
  while (const auto end = host_.Next(milliseconds(0)))
    EXPECT_FALSE(scheduler_.IsCurrentTicket(end->ticket));
}

// A run that does not end (its page's read never returns, as a decoder stuck in a page)
// keeps no stop waiting: the stop returns after its bound with a fresh record of the same
// pages in the document, and the run's own record stays aside until the run has ended.
TEST_F(SchedulerTest, AStopNeverWaitsWithoutLimitForARunThatDoesNotEnd) {
  Build(6);
  source_.heldPages = {0};
  GateWatchdog watchdog(source_.gate);
  ShowFirst();
  ASSERT_TRUE(ReadStarted(source_, 0));
  const SpreadRecord* stuck = &Spread(0);
  scheduler_.StopAllWorkers();
  EXPECT_FALSE(watchdog.OpenNow()) << "the stop waited for the run";
  EXPECT_NE(&Spread(0), stuck);
  EXPECT_EQ(state_.CurrentSpread, &Spread(0));
  EXPECT_EQ(Spread(0).index, 0);
  EXPECT_EQ(Spread(0).pages[1].pageIndex, 1);
  EXPECT_FALSE(scheduler_.IsWorkerRunning(Spread(0)));
  // The run ends once its read returns; its end belongs to no document.
  while (!scheduler_.IsAtRest()) std::this_thread::sleep_for(milliseconds(5));
  EXPECT_EQ(scheduler_.LiveWorkers(), 0);
  while (const auto end = host_.Next(milliseconds(0)))
    EXPECT_FALSE(scheduler_.IsCurrentTicket(end->ticket));
}

// A spread whose left page draws for ever (each engine): the page is given up and its
// other page shown; a stop while such a page draws returns at once (the drawing program
// is killed), also when the run is the background's.
TEST_F(SchedulerTest, APdfPageThatDrawsForEverIsGivenUpAndHoldsNoStop) {
  Build(8);
  const std::filesystem::path hostile = folder_ / "tiling.pdf";
  const std::filesystem::path shapes = folder_ / "shapes.pdf";
  kxw::test::WriteFile(hostile, pdf2::test::HostilePdfs().front().bytes);
  kxw::test::WriteFile(shapes, pdf2::test::MakePdf({pdf2::test::ShapesPage()}));
  const int types[] = {kPdf, kQuill};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(types[k]);
    // Spread 2k is shown first, spread 2k + 1 is the background's; only page 4k + 1 is a
    // normal page.
    for (int page = 4 * k; page < 4 * k + 4; ++page)
      source_.pages.SetPath(page, (page == 4 * k + 1 ? shapes : hostile).string());
    InitSpreadPages(Spread(2 * k), 2 * k, 4 * k, types[k], 4 * k + 1, types[k]);
    InitSpreadPages(Spread(2 * k + 1), 2 * k + 1, 4 * k + 2, types[k], 4 * k + 3, types[k]);
    state_.CurrentSpreadIndex = 2 * k;
    state_.CurrentSpread = &Spread(2 * k);
    ShowFirst();
    ASSERT_TRUE(ServeOne());
    SpreadRecord& first = Spread(2 * k);
    EXPECT_TRUE(first.pages[0].givenUp.load());
    ASSERT_TRUE(first.images.fitDone);
    const QImage& fit = first.images.fitBuffer;
    const QRect left(0, 0, fit.width() / 2, fit.height());
    const QRect right(fit.width() / 2, 0, fit.width() / 2, fit.height());
    EXPECT_EQ(pdf2::test::CountDarkPixels(fit, left), 0);
    EXPECT_GT(pdf2::test::CountDarkPixels(fit, right), 100) << "the other page shows";

    // The chain has started the background run of the next spread, whose pages draw for
    // ever.
    SpreadRecord* background = &Spread(2 * k + 1);
    ASSERT_TRUE(scheduler_.IsWorkerRunning(*background));
    ASSERT_TRUE(ReadStarted(source_, 4 * k + 2));
    std::this_thread::sleep_for(milliseconds(300));
    {
      HangGuard guard("the stop");
      scheduler_.StopAllWorkers();
    }
    EXPECT_EQ(scheduler_.LiveWorkers(), 0);
    EXPECT_EQ(&Spread(2 * k + 1), background) << "the run did not end in time";
    EXPECT_FALSE(background->pages[0].givenUp.load()) << "a cancelled page is not given up";
  }
}

// Turns, zoomed views composed on this thread while the spread's worker may run, holds
// and re-opens, in a random order: never more than two workers, and all of them joined.
TEST_F(SchedulerTest, ManyTurnsZoomsAndReopensKeepAtMostTwoWorkers) {
  Build(12);
  ShowFirst();
  std::mt19937 random(20110213);
  for (int step = 0; step < 40; ++step) {
    switch (random() % 5) {
      case 0:
      case 1:
        Turn(static_cast<int>(random() % 6));
        break;
      case 2: {
        SpreadRecord& current = *state_.CurrentSpread;
        SpreadHold hold(current);
        for (PageSlot& page : current.pages) page.Zoomed(ZoomUse::kMaxZoom).regionRendered = false;
        const ZoomWindowPlace place{false, {}, QPoint(static_cast<int>(random() % 900), 300)};
        ComposeClickZoomView(current.images, current.Pages(),
                             scheduler_.MainThreadContext(current, {}), place, false);
        ComposeStepZoomView(current.images, current.Pages(),
                            scheduler_.MainThreadContext(current, {}), place, false);
        // And one composed by a worker, beside whatever else runs.
        StepZoomRequest request;
        request.id = static_cast<std::uint64_t>(step);
        request.spreadIndex = current.index;
        request.factor = 1.0f + static_cast<float>(random() % 4);
        request.baseFactor = 1.0f;
        request.base = QPoint(static_cast<int>(random() % 400), 100);
        scheduler_.ComposeStepZoom(request);
        break;
      }
      case 3:
        ServeOne(milliseconds(20));
        break;
      default:
        scheduler_.StopAllWorkers();
        ShowFirst();
        break;
    }
    ASSERT_LE(scheduler_.LiveWorkers(), 2);
  }
  Serve();
  scheduler_.StopAllWorkers();
  EXPECT_LE(scheduler_.PeakWorkers(), 2);
  EXPECT_EQ(scheduler_.LiveWorkers(), 0);
  for (const auto& spread : state_.Spreads) EXPECT_FALSE(scheduler_.IsWorkerRunning(*spread));
}

}  // namespace
}  // namespace pagrin::test
