// The reading view under the offscreen platform, with a real document of DjVu pages and its
// spread workers: what it shows, page turns, the click zoom, the step zoom, dragging,
// scrolling, and many actions while workers run.
#include "reader/app/pagrin_view.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "platform/win/message_box.h"
#include "reader/app/tests/view_test_support.h"
#include "reader/document/pagrin_doc.h"
#include "reader/document/reader_state.h"
#include "reader/spreads/page_animations.h"
#include "reader/spreads/tests/djvu_pack.h"
#include "reader/spreads/tests/pdf_pack.h"
#include "reader/spreads/tests/scheduler_fixture.h"
#include "tests/support/message_answerer.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace pagrin::test {
namespace {

using kxw::test::TempFolder;

constexpr int kViewWidth = 1000;
constexpr int kViewHeight = 700;

class ViewTest : public ::testing::Test {
 public:
  void SetUp() override {
    App();
    win::test::SetMessageAnswerer([](const win::Message&) { return win::MessageAnswer::kOk; });
    view_.resize(kViewWidth, kViewHeight + CPagrinView::kBottomRoom);
    view_.SetDocument(&doc_);
    view_.SetAnimationDelay(0);
    view_.show();
    Pump();
  }
  void TearDown() override { win::test::SetMessageAnswerer({}); }

  // A pack of `pages` pages of 600 x 800 at zoom 200 (MaxZoomFactor 2), loaded and at rest.
  void Open(int pages = 8, const std::string& name = "晨报2011-02-13A01.KXW") {
    const std::string pack = WriteDjVuPack(
        downloads_ / name, MakeDjVuPages(pages, QSize(600, 800), sources_.path()), 200);
    ASSERT_TRUE(OpenAndLoad(doc_, pack));
    Settle(view_);
    for (int side = 0; side < 2; ++side) {
      const PageLayout& fit = State().CurrentSpread->pages[side].fit;
      pageCentres_[side] = QPoint(fit.fitX + fit.fitWidth / 2, fit.fitY + fit.fitHeight / 2);
    }
  }
  ReaderState& State() { return doc_.State(); }
  int Current() { return State().CurrentSpreadIndex.load(); }
  // The middle of the page in place `side` (0 left, 1 right), as the first spread was laid
  // out (all pages have one size; a spread drawn from its cache file lays out nothing).
  QPoint PageCentre(int side) { return pageCentres_[side]; }
  // The spread on display shows pages 2i and 2i + 1.
  void ExpectShowsSpread(int spread) {
    const QImage shown = Screenshot(view_);
    EXPECT_TRUE(ShowsPage(shown.pixel(PageCentre(0)), 2 * spread)) << "left page of " << spread;
    EXPECT_TRUE(ShowsPage(shown.pixel(PageCentre(1)), 2 * spread + 1))
        << "right page of " << spread;
  }
  std::string Log() { return UsageLog(doc_, reader_.path().string()); }
  void RightClick(int x, int y = 100) {
    QTest::mouseClick(&view_, Qt::RightButton, {}, QPoint(x, y));
  }
  void LeftClick(QPoint point) { QTest::mouseClick(&view_, Qt::LeftButton, {}, point); }
  void Key(Qt::Key key) { QTest::keyClick(&view_, key); }

  TempFolder reader_;
  TempFolder downloads_;
  TempFolder sources_;
  CPagrinDoc doc_{reader_.path().string()};
  CPagrinView view_;
  QPoint pageCentres_[2];
};

TEST_F(ViewTest, TheFirstSpreadShowsBothPagesFittedToTheViewsSize) {
  Open();
  EXPECT_EQ(State().ViewWidth, kViewWidth);
  EXPECT_EQ(State().ViewHeight, kViewHeight);
  EXPECT_EQ(view_.ZoomState(), 0);
  ExpectShowsSpread(0);
  EXPECT_GT(PageShare(Screenshot(view_)), 0.5);

  // The spread shown is fitted again whenever the view's size changes, larger or smaller,
  // also while zoomed and on a later spread.
  RightClick(kViewWidth * 3 / 4);
  Settle(view_);
  LeftClick(PageCentre(0));
  Settle(view_);
  ASSERT_EQ(view_.ZoomState(), 1);
  for (const QSize size : {QSize(1200, 900), QSize(700, 500)}) {
    view_.resize(size);
    ASSERT_TRUE(PumpUntil([&] { return State().ViewWidth == size.width(); }));
    Settle(view_);
    EXPECT_EQ(State().ViewHeight, size.height() - CPagrinView::kBottomRoom);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(view_.ZoomState(), 0);
    const PageSlot* pages = State().CurrentSpread->pages;
    const QImage shown = Screenshot(view_);
    for (int side = 0; side < 2; ++side) {
      const PageLayout& fit = pages[side].fit;
      EXPECT_LE(fit.fitX + fit.fitWidth, size.width()) << side;
      EXPECT_LE(fit.fitY + fit.fitHeight, size.height()) << side;
      const QPoint centre(fit.fitX + fit.fitWidth / 2, fit.fitY + fit.fitHeight / 2);
      EXPECT_TRUE(ShowsPage(shown.pixel(centre), 2 + side)) << size.width() << " side " << side;
    }
    // The pages fill the view's width or its height.
    const int right = pages[1].fit.fitX + pages[1].fit.fitWidth;
    EXPECT_TRUE(right > size.width() - 20 || pages[0].fit.fitHeight > size.height() - 40)
        << size.width();
  }
}

TEST_F(ViewTest, PageTurnsGoByTheHalfClickedAndTheKeysAndWrapAround) {
  Open();  // spreads 0..3
  struct Case {
    const char* name;
    int from;
    std::function<void(ViewTest&)> act;
    int to;
    const char* record;  // the start of the usage record
  };
  const std::vector<Case> cases = {
      {"right half", 1, [](ViewTest& t) { t.RightClick(750); }, 2, "右翻#3#"},
      {"left half", 2, [](ViewTest& t) { t.RightClick(250); }, 1, "左翻#2#"},
      {"the middle counts as left", 2, [](ViewTest& t) { t.RightClick(kViewWidth / 2); }, 1,
       "左翻#2#"},
      {"after the last comes the first", 3, [](ViewTest& t) { t.RightClick(900); }, 0, "右翻#1#"},
      {"before the first comes the last", 0, [](ViewTest& t) { t.RightClick(10); }, 3, "左翻#4#"},
      {"page down", 1, [](ViewTest& t) { t.Key(Qt::Key_PageDown); }, 2, "跳翻#3#"},
      {"page up on the first", 0, [](ViewTest& t) { t.Key(Qt::Key_PageUp); }, 3, "跳翻#4#"},
      {"page down on the last", 3, [](ViewTest& t) { t.Key(Qt::Key_PageDown); }, 0, "跳翻#1#"},
      {"home", 2, [](ViewTest& t) { t.Key(Qt::Key_Home); }, 0, "跳翻#1#"},
      {"end", 1, [](ViewTest& t) { t.Key(Qt::Key_End); }, 3, "跳翻#4#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(view_.JumpToSpread(c.from));
    Settle(view_);
    const std::size_t before = Log().size();
    c.act(*this);
    EXPECT_EQ(Current(), c.to);
    Settle(view_);  // the spread's worker draws it (from its cache file) and shows it
    ExpectShowsSpread(c.to);
    EXPECT_EQ(Log().substr(before).rfind(c.record, 0), 0u) << Log().substr(before);
    Settle(view_);
  }
  // A right-click turn records its point twice; the reading position is stored.
  RightClick(750, 120);
  EXPECT_NE(Log().find("#750#120#750#120;"), std::string::npos);
  ASSERT_EQ(Current(), 0);  // from the last spread
  // Stored once the turns pause.
  EXPECT_TRUE(PumpUntil([&] {
    return kxw::test::ReadFile(reader_ / "SetRead.ini").find("ReadPagePos=0") != std::string::npos;
  }));
  // A jump to the spread on display does nothing.
  const std::size_t before = Log().size();
  EXPECT_TRUE(view_.JumpToSpread(Current()));
  EXPECT_EQ(Log().size(), before);
  EXPECT_LE(view_.Scheduler()->PeakWorkers(), 2);
}

TEST_F(ViewTest, ATurnToASpreadRenderedInTheBackgroundShowsItFromItsCacheFile) {
  Open();
  ASSERT_TRUE(State().Spreads[1]->images.fitCache.present);
  view_.SetAnimationDelay(1);  // the wipe runs, one frame a millisecond
  RightClick(750);
  // The worker draws the spread from its cache file; it is wiped in once it arrives.
  ASSERT_TRUE(PumpUntil([&] { return view_.IsAnimating(); }));
  ASSERT_TRUE(PumpUntil([&] { return !view_.IsAnimating(); }));
  ExpectShowsSpread(1);
  Settle(view_);
  EXPECT_TRUE(State().Spreads[1]->images.fitDone);
  // The spread turned away from keeps only its cache files.
  Settle(view_);
  EXPECT_TRUE(State().Spreads[0]->images.fitBuffer.isNull());
  EXPECT_TRUE(State().Spreads[0]->images.fitCache.present);
}

// A turn's wipe, forward and back: every frame painted is what the view showed with the
// frames' copies of the new spread painted over it one after another, then the spread.
TEST_F(ViewTest, EachFrameOfAWipeShowsTheNewSpreadPaintedOverWhatTheViewShowed) {
  Open();
  view_.SetAnimationDelay(1);
  for (const bool forward : {true, false}) {
    Settle(view_);
    ASSERT_TRUE(State().Spreads[forward ? 1 : 0]->images.fitCache.present);
    const QImage before = view_.DisplayBuffer().copy(0, 0, kViewWidth, kViewHeight);
    std::vector<QImage> painted{before};
    const QMetaObject::Connection watch =
        QObject::connect(&view_, &CPagrinView::displayPainted, [&] {
          if (view_.DisplayBuffer() != painted.back())
            painted.push_back(view_.DisplayBuffer().copy());
        });
    RightClick(forward ? kViewWidth * 3 / 4 : kViewWidth / 4);
    ASSERT_TRUE(PumpUntil([&] { return view_.IsAnimating(); }));
    ASSERT_TRUE(PumpUntil([&] { return !view_.IsAnimating(); }));
    QObject::disconnect(watch);
    const QImage spread = view_.DisplayBuffer();

    std::vector<QImage> expected{before};
    QImage frame = before;
    for (int k = 1; k <= pagrin::kWipeFrames + 1; ++k) {
      if (k <= pagrin::kWipeFrames) {
        QPainter painter(&frame);
        for (const pagrin::WipeCopy& copy : pagrin::WipeFrame(kViewWidth, k, forward))
          painter.drawImage(QPoint(copy.targetX, 0), spread,
                            QRect(copy.sourceX, 0, copy.width, kViewHeight));
      }
      const QImage next = k <= pagrin::kWipeFrames ? frame.copy() : spread;
      if (next != expected.back()) expected.push_back(next);
    }
    ASSERT_EQ(painted.size(), expected.size()) << (forward ? "forward" : "back");
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_TRUE(painted[i] == expected[i]) << (forward ? "forward" : "back") << " frame " << i;
  }
}

// A frame is painted by the event loop, never while the view waits: a synchronous paint
// waits for the X server. Every frame of the wipe is still painted (the frame above).
TEST_F(ViewTest, AWipeNeverPaintsWhileTheViewWaits) {
  Open();
  view_.SetAnimationDelay(1);
  Settle(view_);
  int paints = 0;
  const QMetaObject::Connection watch =
      QObject::connect(&view_, &CPagrinView::displayPainted, [&] { ++paints; });
  RightClick(kViewWidth * 3 / 4);
  EXPECT_EQ(paints, 0) << "the turn painted before it returned";
  ASSERT_TRUE(PumpUntil([&] { return view_.IsAnimating(); }));
  ASSERT_TRUE(PumpUntil([&] { return !view_.IsAnimating(); }));
  QObject::disconnect(watch);
  EXPECT_GT(paints, pagrin::kWipeFrames);
  Settle(view_);
  ExpectShowsSpread(1);
}

TEST_F(ViewTest, AClickZoomsIntoTheMaximumZoomImageAndAnotherClickZoomsOut) {
  Open();
  const QPoint click(300, 200);
  LeftClick(click);
  ASSERT_EQ(view_.ZoomState(), 1);
  EXPECT_EQ(State().StepZoomFactor, State().MaxZoomFactor);
  // The clicked point stays in place: the window starts at point x (factor - 1).
  EXPECT_EQ(view_.ZoomOffset(), QPoint(300, 200));
  const QImage maxZoom = view_.MaxZoomImage();
  ASSERT_FALSE(maxZoom.isNull());
  const QImage shown = view_.DisplayBuffer();
  for (const QPoint at : {QPoint(0, 0), QPoint(450, 300), QPoint(900, 650)})
    EXPECT_EQ(shown.pixel(at), maxZoom.pixel(at + view_.ZoomOffset())) << at.x() << "," << at.y();
  EXPECT_TRUE(view_.findChildren<QScrollBar*>().first()->isVisible() ||
              view_.findChildren<QScrollBar*>().last()->isVisible());

  LeftClick(click);
  EXPECT_EQ(view_.ZoomState(), 0);
  EXPECT_EQ(view_.DisplayBuffer(), State().CurrentSpread->images.fitBuffer);
  EXPECT_EQ(State().StepZoomFactor, State().MaxZoomFactor - 1.0f);
  EXPECT_EQ(view_.ZoomOffset(), QPoint());
  const std::string log = Log();
  EXPECT_NE(log.find("放大#1#"), std::string::npos);
  EXPECT_NE(log.find("#300#200#300#200;缩小#1#"), std::string::npos);
  EXPECT_NE(log.find("#300#200#0#0;"), std::string::npos);
}

// A click zoom right after a turn does not wait for the new spread's worker: the enlarged
// fit image stands in, and the window of the maximum-zoom image follows when the run ends.
TEST_F(ViewTest, AClickZoomRightAfterATurnShowsTheMaximumZoomImageOnceItIsReady) {
  Open();
  RightClick(750);
  ASSERT_EQ(Current(), 1);
  const QPoint click(300, 200);
  LeftClick(click);
  EXPECT_EQ(view_.ZoomState(), 1);
  EXPECT_EQ(view_.ZoomOffset(), QPoint(300, 200));
  EXPECT_FALSE(view_.DisplayBuffer().isNull());
  Settle(view_);
  const QImage maxZoom = view_.MaxZoomImage();
  ASSERT_FALSE(maxZoom.isNull());
  const QImage shown = view_.DisplayBuffer();
  for (const QPoint at : {QPoint(0, 0), QPoint(450, 300), QPoint(900, 650)})
    EXPECT_EQ(shown.pixel(at), maxZoom.pixel(at + view_.ZoomOffset())) << at.x() << "," << at.y();
  LeftClick(click);
  EXPECT_EQ(view_.ZoomState(), 0);
  ExpectShowsSpread(1);
}

// A click zoom at once after a turn to a spread drawn from its cache file, before that image
// has come: what the view showed stands in, enlarged, never a blank view; once the spread's
// image comes, the stand-in grows from it while the maximum-zoom image is still on its way
// (its worker held at its cache file).
TEST_F(ViewTest, AClickZoomBeforeTheTurnedSpreadHasComeShowsAnImageScaledNeverABlankView) {
  Open();
  ASSERT_TRUE(State().Spreads[1]->images.fitCache.present);
  LockHolder holder(CacheBitmapLock());
  const QPoint click = PageCentre(0);
  view_.OnRightButtonDown(QPoint(750, 100));
  ASSERT_EQ(Current(), 1);
  view_.OnLeftButtonDown(click);
  view_.OnLeftButtonUp(click);
  ASSERT_EQ(view_.ZoomState(), 1);
  EXPECT_GT(PageShare(view_.DisplayBuffer()), 0.3) << "a blank view";

  const SpreadRecord& spread = *State().CurrentSpread;
  ASSERT_TRUE(PumpUntil([&] { return spread.state.load() == kSpreadCaching; }));
  Pump(50);
  // The clicked point stays in place: it shows the new spread's left page.
  EXPECT_TRUE(ShowsPage(view_.DisplayBuffer().pixel(click), 2));
  EXPECT_GT(PageShare(view_.DisplayBuffer()), 0.8);

  EXPECT_FALSE(holder.Release());
  Settle(view_);
  const QImage maxZoom = view_.MaxZoomImage();
  ASSERT_FALSE(maxZoom.isNull());
  EXPECT_EQ(view_.DisplayBuffer().pixel(QPoint(450, 300)),
            maxZoom.pixel(QPoint(450, 300) + view_.ZoomOffset()));
}

TEST_F(ViewTest, DraggingMovesTheZoomedSpreadInsideItsCanvas) {
  Open();
  LeftClick(QPoint(100, 100));
  ASSERT_EQ(view_.ZoomState(), 1);
  ASSERT_EQ(view_.ZoomOffset(), QPoint(100, 100));

  view_.OnLeftButtonDown(QPoint(500, 400));
  view_.OnDragMove(QPoint(450, 380));
  view_.OnLeftButtonUp(QPoint(450, 380));  // away from the down point: the drag ends
  EXPECT_EQ(view_.ZoomState(), 1);
  EXPECT_EQ(view_.ZoomOffset(), QPoint(150, 120));

  // Far beyond the canvas: kept to its size + 16 less the view.
  const SpreadRecord& spread = *State().CurrentSpread;
  const CanvasSize canvas =
      SpreadCanvasSize(spread.pages[0].zoomed[0].layout, spread.pages[1].zoomed[0].layout,
                       State().MaxZoomFactor, {kViewWidth, kViewHeight, 2});
  view_.OnLeftButtonDown(QPoint(900, 600));
  view_.OnDragMove(QPoint(-5000, -5000));
  view_.OnLeftButtonUp(QPoint(-5000, -5000));
  EXPECT_EQ(view_.ZoomOffset(),
            QPoint(canvas.width + 16 - kViewWidth, canvas.height + 16 - kViewHeight));
  view_.OnLeftButtonDown(QPoint(0, 0));
  view_.OnDragMove(QPoint(5000, 5000));
  view_.OnLeftButtonUp(QPoint(5000, 5000));
  EXPECT_EQ(view_.ZoomOffset(), QPoint(0, 0));
}

TEST_F(ViewTest, TheWheelAndTheArrowKeysScrollOnlyAZoomedSpread) {
  Open();
  auto wheel = [&](int delta) {
    QWheelEvent event(QPointF(500, 300), view_.mapToGlobal(QPointF(500, 300)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view_, &event);
  };
  wheel(-120);
  Key(Qt::Key_Down);
  EXPECT_EQ(view_.ZoomState(), 0);
  ExpectShowsSpread(0);

  LeftClick(QPoint(200, 200));
  ASSERT_EQ(view_.ZoomOffset(), QPoint(200, 200));
  wheel(-120);
  EXPECT_EQ(view_.ZoomOffset(), QPoint(200, 250));
  wheel(120);
  wheel(120);
  EXPECT_EQ(view_.ZoomOffset(), QPoint(200, 150));
  Key(Qt::Key_Down);
  Key(Qt::Key_Right);
  EXPECT_EQ(view_.ZoomOffset(), QPoint(206, 156));
  Key(Qt::Key_Left);
  Key(Qt::Key_Up);
  EXPECT_EQ(view_.ZoomOffset(), QPoint(200, 150));
  // Enter zooms out at the down point.
  Key(Qt::Key_Return);
  EXPECT_EQ(view_.ZoomState(), 0);
}

TEST_F(ViewTest, TheStepZoomClimbsToEightAndComesBackToTheFitImage) {
  Open();  // MaxZoomFactor 2, StepZoomFactor 1
  struct Step {
    bool in;
    float factor;
    int state;
  };
  const Step steps[] = {
      {true, 2, 1},  {true, 3, 2},  {true, 4, 2},  {true, 5, 2},
      {true, 6, 2},  {true, 7, 2},  {true, 8, 2},  {true, 8, 2},  // above 8 nothing changes
      {false, 7, 2}, {false, 6, 2}, {false, 5, 2}, {false, 4, 2},
      {false, 3, 2}, {false, 2, 1},  // the maximum zoom factor is the click-zoom state
      {false, 1, 0}, {false, 1, 0},  // below 1: the fit image again
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    steps[i].in ? view_.StepZoomIn() : view_.StepZoomOut();
    EXPECT_EQ(State().StepZoomFactor, steps[i].factor);
    EXPECT_EQ(view_.ZoomState(), steps[i].state);
    // The window comes from a worker.
    ASSERT_TRUE(PumpUntil([&] { return !view_.IsStepZoomWaiting(); }));
    EXPECT_GT(PageShare(view_.DisplayBuffer()), 0.3);
  }
  EXPECT_EQ(view_.DisplayBuffer(), State().CurrentSpread->images.fitBuffer);
}

// The step zoom while the spread's worker is held inside a step (writing its maximum-zoom
// cache file, whose lock another thread holds): the main thread goes on serving events, the
// factor changes at once, and the window follows once the worker goes on.
TEST_F(ViewTest, TheStepZoomNeverWaitsForTheSpreadsWorker) {
  Open();
  LockHolder holder(CacheBitmapLock());
  RightClick(750);
  ASSERT_EQ(Current(), 1);
  // Past its last safe point: the maximum-zoom pages are drawn, the cache file comes next.
  const SpreadRecord& spread = *State().CurrentSpread;
  ASSERT_TRUE(PumpUntil([&] { return spread.state.load() == kSpreadCaching; }));
  ASSERT_TRUE(view_.Scheduler()->IsWorkerRunning(spread));

  bool probed = false;
  QTimer::singleShot(0, &view_, [&] { probed = true; });
  view_.StepZoomIn();
  EXPECT_EQ(State().StepZoomFactor, 2.0f);
  EXPECT_EQ(view_.ZoomState(), 1);  // MaxZoomFactor 2
  ASSERT_TRUE(PumpUntil([&] { return probed; }));
  EXPECT_FALSE(holder.Release()) << "the step zoom waited for the held worker";

  ASSERT_TRUE(PumpUntil([&] { return !view_.IsStepZoomWaiting(); }));
  Settle(view_);
  EXPECT_GT(PageShare(view_.DisplayBuffer()), 0.3);
  EXPECT_EQ(view_.ZoomOffset(), view_.StepOffset());
  view_.StepZoomIn();
  ASSERT_TRUE(PumpUntil([&] { return !view_.IsStepZoomWaiting(); }));
  EXPECT_EQ(State().StepZoomFactor, 3.0f);
  EXPECT_EQ(view_.ZoomState(), 2);
  EXPECT_GT(PageShare(view_.DisplayBuffer()), 0.3);
}

// Turns, zooms, drags and re-opens in a random order while the workers run: no deadlock,
// never more than two workers, every worker ended at the end, and after each re-open and at
// the end the view shows the pages of the spread it is on, of the pack opened last.
TEST_F(ViewTest, ManyActionsAndReopensWhileWorkersRun) {
  Open(12);
  // Pages of the same size, so that their fit places match the first pack's.
  const std::string second = WriteDjVuPack(downloads_ / "晚报2012-03-04B1.KXW",
                                           MakeDjVuPages(6, QSize(600, 800), sources_.path()), 300);
  const std::string first = doc_.PackPath();
  std::string opened = first;
  // What the view shows once the workers rest, back in the fit state.
  const auto expectShowsWhereItIs = [&] {
    Settle(view_);
    if (view_.ZoomState() != 0) view_.LeaveZoom();
    Settle(view_);
    EXPECT_EQ(doc_.PackPath(), opened);
    EXPECT_EQ(view_.ZoomState(), 0);
    ExpectShowsSpread(Current());
  };
  std::mt19937 random(1302);
  for (int step = 0; step < 120; ++step) {
    switch (random() % 9) {
      case 0:
      case 1:
        RightClick(static_cast<int>(random() % kViewWidth));
        break;
      case 2:
        Key(random() % 2 ? Qt::Key_PageDown : Qt::Key_PageUp);
        break;
      case 3:
        LeftClick(QPoint(static_cast<int>(random() % 900), static_cast<int>(random() % 600)));
        break;
      case 4:
        random() % 2 ? view_.StepZoomIn() : view_.StepZoomOut();
        break;
      case 5:
        view_.OnLeftButtonDown(QPoint(400, 300));
        view_.OnDragMove(
            QPoint(static_cast<int>(random() % 800), static_cast<int>(random() % 600)));
        view_.OnLeftButtonUp(QPoint(1, 1));
        break;
      case 6:
        if (step % 3 == 0) {
          opened = random() % 2 ? second : first;
          ASSERT_TRUE(OpenAndLoad(doc_, opened));
          SCOPED_TRACE("re-opened at step " + std::to_string(step));
          expectShowsWhereItIs();
        }
        break;
      default:
        Pump(static_cast<int>(random() % 30));
        break;
    }
    ASSERT_LE(view_.Scheduler()->LiveWorkers(), 2);
  }
  expectShowsWhereItIs();
  view_.StopSpreadWorkers();
  EXPECT_EQ(view_.Scheduler()->LiveWorkers(), 0);
  EXPECT_LE(view_.Scheduler()->PeakWorkers(), 2);
  for (const auto& spread : State().Spreads)
    EXPECT_FALSE(view_.Scheduler()->IsWorkerRunning(*spread));
}

// A PDF page made to draw for hours (forms drawing forms, a few kilobytes) is given up once
// its drawing has taken its bound of processor time: the spread shows it white beside the
// other page, the trace names it, and no worker runs any more. A zoom does not draw it again.
TEST_F(ViewTest, APageThatDrawsForeverIsGivenUpAndTheOtherPageIsShown) {
  kxw::test::TraceRecorder trace("pagrin.pages");
  const std::string pack =
      WritePdfPack(downloads_ / "Index.KXW",
                   {pdf2::test::FormsDrawingFormsPage(8, 10), pdf2::test::ShapesPage()});
  ASSERT_TRUE(OpenAndLoad(doc_, pack));
  // Far more than the bound, even for a sanitized build on a busy machine; far less than the
  // page's own drawing.
  const auto start = std::chrono::steady_clock::now();
  const auto atRest = [&] {
    QApplication::processEvents();
    return view_.Scheduler()->IsAtRest() && State().Spreads[0]->images.maxZoomReady;
  };
  while (!atRest() && std::chrono::steady_clock::now() - start < std::chrono::seconds(90)) Pump(20);
  ASSERT_TRUE(atRest()) << "the page was not given up";
  Pump(20);
  EXPECT_EQ(view_.Scheduler()->LiveWorkers(), 0);
  EXPECT_TRUE(State().Spreads[0]->pages[0].givenUp.load());
  EXPECT_TRUE(trace.Has(QStringList{"page 0 ", "given up"})) << "the trace names the page";
  EXPECT_FALSE(trace.Has(QStringLiteral("page 1 ")));

  // The placeholder: white where the page's blue rectangles would be; the right page drawn.
  const QImage shown = Screenshot(view_);
  const PageLayout& left = State().CurrentSpread->pages[0].fit;
  const PageLayout& right = State().CurrentSpread->pages[1].fit;
  EXPECT_EQ(shown.pixel(left.fitX + left.fitWidth / 2, left.fitY + left.fitHeight / 2),
            qRgb(255, 255, 255));
  int coloured = 0;
  for (int y = right.fitY; y < right.fitY + right.fitHeight; y += 4) {
    for (int x = right.fitX; x < right.fitX + right.fitWidth; x += 4) {
      const QColor colour = QColor::fromRgb(shown.pixel(x, y));
      if (colour.saturation() > 128) ++coloured;
    }
  }
  EXPECT_GT(coloured, 50) << "the right page is shown";

  LeftClick(QPoint(left.fitX + left.fitWidth / 2, left.fitY + left.fitHeight / 2));
  Settle(view_);
  EXPECT_EQ(view_.ZoomState(), 1);
  EXPECT_EQ(trace.Starting(QStringLiteral("page 0 ")).size(), 1);
}

// A document handed over while a page of the one shown draws for ever (a drawing that
// asks for no stop of its own) opens at once and shows; the reader's close goes on too.
TEST_F(ViewTest, AHandOverWhileAPdfPageDrawsForEverGoesOnAtOnce) {
  const std::vector<pdf2::test::HostilePdf> hostile = pdf2::test::HostilePdfs();
  const std::string pack = WritePdfFilesPack(
      downloads_ / "Index.KXW", {hostile[0].bytes, pdf2::test::MakePdf({pdf2::test::ShapesPage()}),
                                 hostile[1].bytes, hostile[2].bytes});
  ASSERT_TRUE(OpenAndLoad(doc_, pack));
  ASSERT_TRUE(PumpUntil([&] { return view_.Scheduler()->LiveWorkers() > 0; }));
  Pump(300);
  ASSERT_FALSE(State().Spreads[0]->pages[0].givenUp.load()) << "it was meant to draw still";
  {
    HangGuard guard("the hand-over");
    Open(8, "晨报2011-02-14A01.KXW");
  }
  ExpectShowsSpread(0);
  ASSERT_TRUE(OpenAndLoad(doc_, pack));
  Pump(300);
  HangGuard guard("the close");
  view_.StopSpreadWorkers();
  EXPECT_EQ(view_.Scheduler()->LiveWorkers(), 0);
}

}  // namespace
}  // namespace pagrin::test
