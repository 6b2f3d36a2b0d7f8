// The reader's spread workers and render cache, measured through the real document and
// reading view (offscreen) on a pack of 40 DjVu pages of 1200 x 1600 pixels:
//   1. from the document being ready to its first spread painted, against opening and
//      rendering those two pages alone through PageSlot at their fitted size;
//   2. a page turn to a spread that the background worker rendered (drawn from its cache
//      file), against a turn to one rendered on demand;
//   3. the peak memory while turning through all 40 pages;
//   4. a pack arriving in order while the reader polls it (its one-second ticks): from the
//      moment the leading part's last block is on disk to the first spread painted, quiet
//      and with busy cores (the ticks fall anywhere in that time);
//   5. the longest stall of the main thread (the longest time its event loop could not
//      answer) during 50 turns 400 ms apart on a document just opened, and during a click
//      zoom 0.45 s after a turn, with the animations off and on; the 50 turns again while
//      busy loops (`sh -c 'while :; do :; done'`, normal priority) keep cores busy. Of the
//      longest stall, the time the main thread waited for a processor while it could run
//      (the system's run queue, /proc/thread-self/schedstat) is printed beside it: that part
//      is the machine's load, not work of the reader. Beside each run of turns, a thread that
//      only sleeps 1 ms at a time gives the reference: the longest gap the machine alone
//      makes.
//   6. a click zoom 0.1 s after a turn to a spread drawn from its cache file: from the click
//      to the first image painted (never the blank view) and to the zoomed window, quiet and
//      with busy loops;
//   7. a pack of PDF page files whose first page draws for hours (forms drawing forms): from
//      the tick that loads it to the spread complete on screen (that page given up, the other
//      drawn) and the main thread's longest stall meanwhile; and another document handed over
//      while that page draws: how long the hand-over holds the main thread. Quiet and with
//      busy loops; part 5's turn stalls are the reference. Each construction of HostilePdfs
//      in turn, with the processor time the reader and its drawing programs took;
//   8. 20 PDF pages of text drawn the reader's way (in its drawing program) and, in the same
//      run, in the reader's own process as before: the time per page and the pixels that
//      differ.
// Each time is the median of several runs; the ratios are printed at the end.
//
// Options: --busy-loops N (default 8: the busy loops of the loaded cases); --stalls (only
// parts 5 to 8, for a quick look); --pdf (only part 8).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/pack_format.h"
#include "platform/win/message_box.h"
#include "reader/app/pagrin_view.h"
#include "reader/document/document_page_source.h"
#include "reader/document/pagrin_doc.h"
#include "reader/document/reader_state.h"
#include "reader/pages/page_slot.h"
#include "reader/pages/tests/page_fixtures.h"
#include "reader/render/image_memory.h"
#include "reader/render/pdf_page_renderer.h"
#include "reader/spreads/tests/djvu_pack.h"
#include "reader/spreads/tests/pdf_pack.h"
#include "tests/support/message_answerer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 40;
constexpr int kRuns = 5;
const QSize kPageSize(1200, 1600);
const QSize kViewSize(1600, 1000);

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// The process' peak resident memory (VmHWM) in MiB; ResetPeak starts it again from now.
double PeakMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Pump() { QApplication::processEvents(QEventLoop::AllEvents, 5); }

// The calling thread's time waiting on a run queue so far, in milliseconds, read from the
// file opened by the thread that made the clock. The file stays open: the heartbeat reads it
// every millisecond, and opening it each time cost the main thread a sixth of its processor
// time.
class RunQueueClock {
 public:
  RunQueueClock() : file_(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
  ~RunQueueClock() {
    if (file_ >= 0) close(file_);
  }
  RunQueueClock(const RunQueueClock&) = delete;
  RunQueueClock& operator=(const RunQueueClock&) = delete;
  double Milliseconds() const {
    char text[128] = {};
    if (file_ < 0 || pread(file_, text, sizeof text - 1, 0) <= 0) return 0.0;
    long long running = 0, waiting = 0;
    if (std::sscanf(text, "%lld %lld", &running, &waiting) != 2) return 0.0;
    return static_cast<double>(waiting) / 1e6;
  }

 private:
  int file_;
};

// A stall: how long the event loop could not answer, and how much of it the main thread
// spent waiting for a processor.
struct Stall {
  double ms = 0;
  double runQueueMs = 0;
};

// The reference of a stall run: a thread of the bench that only sleeps 1 ms at a time, beside
// the main thread: its longest gap is what the machine alone (its load, its run queues, a
// processor the host did not run) does to a thread that does no work.
class SleeperProbe {
 public:
  SleeperProbe()
      : thread_([this] {
          const RunQueueClock runQueue;
          Clock::time_point last = Clock::now();
          double lastRunQueue = runQueue.Milliseconds();
          while (!stop_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const Clock::time_point now = Clock::now();
            const double waited = runQueue.Milliseconds();
            const double gap = std::chrono::duration<double, std::milli>(now - last).count();
            if (gap > longest_.ms) longest_ = {gap, waited - lastRunQueue};
            last = now;
            lastRunQueue = waited;
          }
        }) {}
  // Ends the probe; its longest gap.
  Stall Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return longest_;
  }
  ~SleeperProbe() { Stop(); }

 private:
  std::atomic<bool> stop_{false};
  Stall longest_;
  std::thread thread_;
};

// Until no worker runs and no ready message waits.
void Settle(CPagrinView& view) {
  for (;;) {
    Pump();
    if (view.Scheduler()->IsAtRest()) {
      Pump();
      if (view.Scheduler()->IsAtRest()) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Runs `work` while `loops` busy loops (`sh -c 'while :; do :; done'`, each a process of
// normal priority) spin, and returns its result. The loops end with the bench, however it
// ends. They are spawned, not forked: after a fork every page of the bench's memory would be
// copied on its next write, and the reader's first turns would pay for the bench's fork.
double WithBusyLoops(int loops, const std::function<double()>& work) {
  std::vector<pid_t> spinners;
  for (int i = 0; i < loops; ++i) {
    const char* arguments[] = {"setpriv", "--pdeathsig",         "KILL", "sh",
                               "-c",      "while :; do :; done", nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "setpriv", nullptr, nullptr, const_cast<char* const*>(arguments),
                     environ) == 0) {
      spinners.push_back(pid);
    }
  }
  const auto stop = [&spinners] {
    for (const pid_t pid : spinners) kill(pid, SIGKILL);
    for (const pid_t pid : spinners) waitpid(pid, nullptr, 0);
  };
  try {
    const double result = work();
    stop();
    return result;
  } catch (...) {
    stop();
    throw;
  }
}

class Bench {
 public:
  explicit Bench(int busyLoops) : busyLoops_(busyLoops) {
    view_.resize(kViewSize.width(), kViewSize.height() + CPagrinView::kBottomRoom);
    view_.SetDocument(&document_);
    view_.SetAnimationDelay(0);  // the wipe would add 11 frames of 25 ms to a cached turn
    view_.show();
    Pump();
    std::printf("making %d DjVu pages of %dx%d...\n", kPages, kPageSize.width(),
                kPageSize.height());
    pack_ = pagrin::test::WriteDjVuPack(
        root_ / "downloads" / "晨报2011-02-13A01.KXW",
        pagrin::test::MakeDjVuPages(kPages, kPageSize, root_ / "sources"), 300);
  }

  // The open operation, then the poll tick that finds the pack ready and loads it: from that
  // tick to the last paint of the first spread once complete (its worker draws it, and the
  // view shows each page as it comes).
  double OpenToFirstSpreadPainted() {
    document_.OnOpenDocument(pack_);
    const Clock::time_point ready = Clock::now();
    document_.BufferingTimerProc();
    loads_.push_back(Milliseconds(Clock::now() - ready));
    if (!document_.State().DocumentLoaded) throw std::runtime_error("the pack did not load");
    return Milliseconds(LastPaintOnceComplete(0) - ready);
  }

  // The pack written whole but for the leading part's last 16 KiB block (zero, as a download
  // engine leaves a piece it has not received), opened; once the poll has ticked, after
  // `phaseMs` the block is written: from then to the first spread painted complete.
  double LeadingPartToFirstSpread(int run, int phaseMs) {
    std::ifstream in(pack_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kxw::PackHeader header{};
    std::memcpy(&header, bytes.data(), sizeof header);
    const std::size_t blockStart =
        (static_cast<std::size_t>(header.leadingLength) - 1) / 16384 * 16384;
    const std::string block = bytes.substr(blockStart, 16384);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(blockStart),
              bytes.begin() + static_cast<std::ptrdiff_t>(blockStart + block.size()), '\0');
    const fs::path path = root_ / "downloads" / ("晨报2011-02-13A0" + std::to_string(run) + ".KXW");
    std::ofstream(path, std::ios::binary) << bytes;

    view_.StopSpreadWorkers();
    document_.OnOpenDocument(path.string());
    // The first tick (200 ms after the open) finds the pack not ready.
    const Clock::time_point opened = Clock::now();
    while (Clock::now() - opened < std::chrono::milliseconds(250 + phaseMs)) Pump();
    if (document_.State().DocumentLoaded)
      throw std::runtime_error("loaded before its leading part");
    {
      std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(static_cast<std::streamoff>(blockStart));
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    const Clock::time_point onDisk = Clock::now();
    while (!document_.State().DocumentLoaded) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      if (Clock::now() - onDisk > std::chrono::seconds(30)) throw std::runtime_error("never ready");
    }
    return Milliseconds(LastPaintOnceComplete(0) - onDisk);
  }

  // The longest time the main thread's event loop could not answer while `scenario`
  // schedules its actions; a heartbeat timer of 1 ms notes every gap.
  Stall LongestStall(const std::function<void(QEventLoop&)>& scenario) {
    QEventLoop loop;
    Stall longest;
    Clock::time_point last = Clock::now();
    static const RunQueueClock mainRunQueue;  // opened on the main thread
    double lastRunQueue = mainRunQueue.Milliseconds();
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    probes_ = longProbes_ = 0;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
      const Clock::time_point now = Clock::now();
      const double runQueue = mainRunQueue.Milliseconds();
      const double gap = Milliseconds(now - last);
      if (gap > longest.ms) longest = {gap, runQueue - lastRunQueue};
      ++probes_;
      if (gap > 100) ++longProbes_;
      last = now;
      lastRunQueue = runQueue;
    });
    heartbeat.start(1);
    SleeperProbe probe;
    scenario(loop);
    loop.exec();
    heartbeat.stop();
    reference_ = probe.Stop();
    return longest;
  }

  // A document just opened (nothing cached), its first spread shown; then `turns` right
  // clicks on the right half, `gapMs` apart, and a click zoom `zoomAfterMs` after the last.
  Stall StallDuringTurns(int turns, int gapMs, int zoomAfterMs) {
    OpenToFirstSpreadPainted();
    return LongestStall([&](QEventLoop& loop) {
      for (int i = 0; i < turns; ++i) {
        QTimer::singleShot(gapMs * (i + 1), &view_, [this] {
          const Clock::time_point start = Clock::now();
          view_.OnRightButtonDown(QPoint(kViewSize.width() * 3 / 4, 100));
          longestTurn_ = std::max(longestTurn_, Milliseconds(Clock::now() - start));
        });
      }
      const int end = gapMs * turns;
      if (zoomAfterMs >= 0) {
        QTimer::singleShot(end + zoomAfterMs, &view_,
                           [this] { view_.OnLeftButtonUp(QPoint(kViewSize.width() / 3, 400)); });
      }
      QTimer::singleShot(end + std::max(zoomAfterMs, 0) + 1500, &loop, &QEventLoop::quit);
    });
  }

  // Pages 0 and 1 opened and rendered whole at their fitted size through PageSlot.
  double TwoPagesThroughPageSlot() {
    const pagrin::DocumentPageSource source(document_);
    const pagrin::ViewMetrics metrics{document_.State().ViewWidth, document_.State().ViewHeight, 2};
    const Clock::time_point start = Clock::now();
    for (int index = 0; index < 2; ++index) {
      pagrin::PageSlot page;
      page.pageIndex = index;
      page.pageType = document_.DocumentType();
      page.side = index;
      page.Open(source, pagrin::PdfLock());
      page.LayOutFit(metrics);
      const QSize size(page.fit.fitWidth, page.fit.fitHeight);
      if (page.Render(QRect(QPoint(0, 0), size), size).image.isNull())
        throw std::runtime_error("no page");
    }
    return Milliseconds(Clock::now() - start);
  }

  // From the jump to the last paint of the spread once its fit image is complete (drawn from
  // its cache file, or by its worker page by page).
  double TimedJump(int spread) {
    const Clock::time_point start = Clock::now();
    view_.JumpToSpread(spread);
    return Milliseconds(LastPaintOnceComplete(spread) - start);
  }

  // Pumps events until the spread's fit image is complete and shown; the time of the last
  // paint. (The bench reads the worker's mark without its lock: it only waits on it.)
  Clock::time_point LastPaintOnceComplete(int spread) {
    Clock::time_point lastPaint = Clock::now();
    const auto connection =
        QObject::connect(&view_, &CPagrinView::displayPainted, [&] { lastPaint = Clock::now(); });
    const Clock::time_point start = Clock::now();
    const pagrin::SpreadRecord& record =
        *document_.State().Spreads[static_cast<std::size_t>(spread)];
    while (!record.images.fitDone || view_.Scheduler()->IsWorkerRunning(record)) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      const int state = record.state.load();
      if (state == pagrin::kSpreadMaxZoom || state == pagrin::kSpreadCaching) break;
      if (Clock::now() - start > std::chrono::seconds(60)) throw std::runtime_error("no spread");
    }
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    QObject::disconnect(connection);
    return lastPaint;
  }

  // Whether the image is (nearly) all the view's background.
  static bool IsBlank(const QImage& image) {
    if (image.isNull()) return true;
    int page = 0;
    int all = 0;
    for (int y = 0; y < image.height(); y += 16) {
      for (int x = 0; x < image.width(); x += 16, ++all) {
        if (image.pixel(x, y) != qRgb(247, 243, 247)) ++page;
      }
    }
    return page * 20 < all;
  }

  // A jump to the spread, then `afterMs` later a click zoom: from the click to the first paint
  // of an image that is not the blank view, and to the zoomed window on screen.
  struct ZoomTimes {
    double image = -1;
    double window = -1;
  };
  ZoomTimes ZoomAfterTurn(int spread, int afterMs) {
    view_.JumpToSpread(spread);
    const Clock::time_point turned = Clock::now();
    while (Clock::now() - turned < std::chrono::milliseconds(afterMs)) Pump();
    ZoomTimes times;
    Clock::time_point click = Clock::now();
    const auto connection = QObject::connect(&view_, &CPagrinView::displayPainted, [&] {
      const double ms = Milliseconds(Clock::now() - click);
      if (times.image < 0 && !IsBlank(view_.DisplayBuffer())) times.image = ms;
      if (times.window < 0 && view_.ZoomState() == 1 && !view_.IsClickZoomWaiting())
        times.window = ms;
    });
    const QPoint point(kViewSize.width() / 3, 400);
    click = Clock::now();
    view_.OnLeftButtonDown(point);
    view_.OnLeftButtonUp(point);
    while (times.window < 0) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      if (Clock::now() - click > std::chrono::seconds(60)) throw std::runtime_error("no zoom");
    }
    QObject::disconnect(connection);
    view_.OnLeftButtonUp(view_.DownPoint());
    Settle(view_);
    return times;
  }

  // Part 6 on the document now open, everything drawn in the background.
  std::vector<ZoomTimes> ZoomsAfterTurns() {
    Settle(view_);
    std::vector<ZoomTimes> all;
    for (const int target : {3, 9, 14, 19, 6}) all.push_back(ZoomAfterTurn(target, 100));
    return all;
  }

  void MeasureZoomsAfterTurns() {
    view_.SetAnimationDelay(0);
    zoomsQuiet_ = ZoomsAfterTurns();
    WithBusyLoops(busyLoops_, [&] {
      zoomsBusy_ = ZoomsAfterTurns();
      return 0.0;
    });
  }

  // Part 7: a PDF pack opened whose first page is made to draw for hours (each construction
  // of HostilePdfs): from the loading tick to the spread complete on screen (that page given
  // up, the other drawn), the processor time of the reader and its drawing programs
  // meanwhile, and the longest stall; then another document handed over while that page
  // draws: how long the hand-over holds the main thread, and until the new document's first
  // spread is painted.
  struct GivenUp {
    std::string kind;
    double shownMs = 0;          // the tick to the spread complete, that page given up
    double processorMs = 0;      // the processor time meanwhile, the drawing programs' included
    Stall stall;                 // the longest stall meanwhile
    double handOverMs = 0;       // another document handed over while the page draws
    double handOverShownMs = 0;  // from the hand-over to its first spread painted
    Stall handOverStall;
  };
  static double ProcessorMs() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
      rusage usage{};
      getrusage(who, &usage);
      total += usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
               usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
    }
    return total;
  }
  GivenUp MeasureGivenUpOnce(const pdf2::test::HostilePdf& hostile) {
    GivenUp result;
    result.kind = hostile.name;
    const std::string shapes = pdf2::test::MakePdf({pdf2::test::ShapesPage()});
    const std::string pdfPack = pagrin::test::WritePdfFilesPack(
        root_ / "downloads" / "Index.KXW", {hostile.bytes, shapes, shapes, shapes});
    view_.StopSpreadWorkers();
    const auto spreadDone = [this] {
      const pagrin::SpreadRecord& first = *document_.State().Spreads[0];
      return first.images.fitDone && first.state.load() >= pagrin::kSpreadMaxZoom;
    };
    Clock::time_point tick = Clock::now();
    double processorStart = 0;
    result.stall = LongestStall([&](QEventLoop& loop) {
      QTimer::singleShot(10, &view_, [&] {
        document_.OnOpenDocument(pdfPack);
        tick = Clock::now();
        processorStart = ProcessorMs();
        document_.BufferingTimerProc();
      });
      auto* poll = new QTimer(&loop);
      QObject::connect(poll, &QTimer::timeout, [&] {
        const bool done = document_.State().DocumentLoaded && spreadDone();
        if (done || Clock::now() - tick > std::chrono::minutes(3)) {
          result.shownMs = done ? Milliseconds(Clock::now() - tick) : -1.0;
          result.processorMs = ProcessorMs() - processorStart;
          loop.quit();
        }
      });
      poll->start(5);
    });
    Settle(view_);
    // Again, and another document handed over while the page draws.
    view_.StopSpreadWorkers();
    result.handOverStall = LongestStall([&](QEventLoop& loop) {
      QTimer::singleShot(10, &view_, [&] {
        document_.OnOpenDocument(pdfPack);
        document_.BufferingTimerProc();
      });
      QTimer::singleShot(700, &view_, [&] {
        const Clock::time_point start = Clock::now();
        document_.OnOpenDocument(pack_);
        result.handOverMs = Milliseconds(Clock::now() - start);
        document_.BufferingTimerProc();
        if (!document_.State().DocumentLoaded) throw std::runtime_error("the pack did not load");
        result.handOverShownMs = Milliseconds(LastPaintOnceComplete(0) - start);
      });
      QTimer::singleShot(900, &loop, &QEventLoop::quit);
    });
    Settle(view_);
    return result;
  }

  void MeasureGivenUp() {
    view_.SetAnimationDelay(0);
    givenUp_.clear();
    for (const pdf2::test::HostilePdf& hostile : pdf2::test::HostilePdfs())
      givenUp_.push_back(MeasureGivenUpOnce(hostile));
    WithBusyLoops(busyLoops_, [&] {
      givenUp_.push_back(MeasureGivenUpOnce(pdf2::test::HostilePdfs().front()));
      givenUp_.back().kind += ", busy loops";
      return 0.0;
    });
    OpenToFirstSpreadPainted();
    Settle(view_);
  }

  // Part 8: 20 one-page PDF files of text (A4), each opened and drawn at the size of a page
  // fitted into half of a 1920 x 1080 view the reader's way (a page slot: the drawing program
  // of this thread) and as it was drawn before, in the reader's own process
  // (PdfPageRenderer), in the same run: the time per page, and the pixels that differ.
  void MeasurePdfDrawing() {
    const QSize full(757, 1072);
    const QRect whole(QPoint(0, 0), full);
    pagrin::test::MemoryPages pages;
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i) {
      files.push_back((root_ / "sources" / ("text" + std::to_string(i) + ".pdf")).string());
      std::ofstream(files.back(), std::ios::binary)
          << pdf2::test::MakePdf({pdf2::test::TextPage(false)});
      pages.SetBytes(i, files.back());
    }
    std::mutex pdfLock;
    std::vector<QImage> program, inProcess;
    // One warm-up page each: the drawing program started, the fonts loaded.
    const auto throughSlot = [&](int index) {
      pagrin::PageSlot slot;
      slot.pageIndex = index;
      slot.pageType = kxw::kPdfFiles;
      slot.Open(pages, pdfLock);
      return slot.Render(whole, full).image.image();
    };
    const auto inThisProcess = [&](int index) {
      pagrin::PdfPageRenderer renderer;
      renderer.Open(files[static_cast<std::size_t>(index)], "", "");
      return renderer.RenderArea(1, full.width(), full.height(), whole).image();
    };
    throughSlot(0);
    inThisProcess(0);
    Clock::time_point start = Clock::now();
    for (int i = 0; i < 20; ++i) program.push_back(throughSlot(i));
    pdfProgramMs_ = Milliseconds(Clock::now() - start) / 20;
    start = Clock::now();
    for (int i = 0; i < 20; ++i) inProcess.push_back(inThisProcess(i));
    pdfInProcessMs_ = Milliseconds(Clock::now() - start) / 20;
    pdfDifferingPixels_ = 0;
    for (int i = 0; i < 20; ++i) {
      const QImage& a = program[static_cast<std::size_t>(i)];
      const QImage& b = inProcess[static_cast<std::size_t>(i)];
      if (a.size() != b.size()) {
        pdfDifferingPixels_ += full.width() * full.height();
        continue;
      }
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) pdfDifferingPixels_ += a.pixel(x, y) != b.pixel(x, y);
    }
  }

  void PrintPdfDrawing() const {
    std::printf(
        "  PDF page of text at 757x1072, per page over 20: drawing program %.1f ms, in the "
        "reader's process (before) %.1f ms, ratio %.2f; pixels that differ: %lld\n",
        pdfProgramMs_, pdfInProcessMs_, pdfProgramMs_ / pdfInProcessMs_, pdfDifferingPixels_);
  }

  void PrintZoomsAndGivenUp() const {
    const auto zooms = [](const std::vector<ZoomTimes>& all) {
      std::vector<double> image, window;
      for (const ZoomTimes& t : all) {
        image.push_back(t.image);
        window.push_back(t.window);
      }
      std::sort(image.begin(), image.end());
      std::sort(window.begin(), window.end());
      char text[160];
      std::snprintf(text, sizeof text,
                    "image painted after median %.0f ms (at most %.0f), window median %.0f ms "
                    "(at most %.0f)",
                    Median(image), image.empty() ? 0.0 : image.back(), Median(window),
                    window.empty() ? 0.0 : window.back());
      return std::string(text);
    };
    std::printf("  click zoom 0.1 s after a turn, quiet: %s\n", zooms(zoomsQuiet_).c_str());
    std::printf("  the same with %d busy loops:        %s\n", busyLoops_,
                zooms(zoomsBusy_).c_str());
    for (const GivenUp& g : givenUp_) {
      std::printf(
          "  PDF page drawing for hours (%s): spread complete %.0f ms after the tick, %.0f ms "
          "of processor time, longest stall %.1f ms (%.1f ms run queue); another document "
          "handed over while it draws: holds %.1f ms, first spread painted after %.1f ms, "
          "longest stall %.1f ms (%.1f ms run queue)\n",
          g.kind.c_str(), g.shownMs, g.processorMs, g.stall.ms, g.stall.runQueueMs, g.handOverMs,
          g.handOverShownMs, g.handOverStall.ms, g.handOverStall.runQueueMs);
    }
  }

  bool Cached(int spread) {
    return document_.State().Spreads[static_cast<std::size_t>(spread)]->images.fitCache.present;
  }

  // The main thread's longest stalls, animations off (the work) and on (the frames); then
  // the 50 turns with the animations on beside the busy loops.
  void MeasureStalls() {
    for (const int delay : {0, 25}) {
      view_.SetAnimationDelay(delay);
      view_.StopSpreadWorkers();
      stalls_[delay ? 1 : 0][0] = StallDuringTurns(50, 400, -1);
      references_[delay ? 1 : 0] = reference_;
      Settle(view_);
      view_.StopSpreadWorkers();
      stalls_[delay ? 1 : 0][1] = StallDuringTurns(1, 400, 450);
      if (view_.ZoomState() != 1) throw std::runtime_error("the click did not zoom");
      view_.OnLeftButtonUp(view_.DownPoint());
      view_.LeaveZoom();
      Settle(view_);
    }
    view_.SetAnimationDelay(25);
    view_.StopSpreadWorkers();
    Settle(view_);
    WithBusyLoops(busyLoops_, [&] {
      busyStall_ = StallDuringTurns(50, 400, -1);
      return 0.0;
    });
    busyReference_ = reference_;
    busyProbes_ = probes_;
    busyLongProbes_ = longProbes_;
    Settle(view_);
    view_.SetAnimationDelay(0);
    view_.LeaveZoom();
  }

  void PrintStalls() const {
    const auto stall = [](const Stall& s) {
      char text[64];
      std::snprintf(text, sizeof text, "%.1f ms (%.1f ms of it in the run queue)", s.ms,
                    s.runQueueMs);
      return std::string(text);
    };
    std::printf("  longest main-thread stall, 50 turns 400 ms apart: %s; animations on: %s\n",
                stall(stalls_[0][0]).c_str(), stall(stalls_[1][0]).c_str());
    std::printf(
        "  longest main-thread stall, 50 turns, %d busy loops (animations on): %s; %d of "
        "%d probes over 100 ms\n",
        busyLoops_, stall(busyStall_).c_str(), busyLongProbes_, busyProbes_);
    std::printf(
        "  reference, a thread that only sleeps 1 ms at a time, in the same runs: longest gap "
        "%s; animations on: %s; busy loops: %s\n",
        stall(references_[0]).c_str(), stall(references_[1]).c_str(),
        stall(busyReference_).c_str());
    std::printf("  longest turn itself (of those runs) %7.1f ms\n", longestTurn_);
    std::printf(
        "  longest main-thread stall, click zoom 0.45 s after a turn: %s; animations on: "
        "%s\n",
        stall(stalls_[0][1]).c_str(), stall(stalls_[1][1]).c_str());
  }

  void RunStallsOnly() {
    OpenToFirstSpreadPainted();
    Settle(view_);
    MeasureStalls();
    MeasureZoomsAfterTurns();
    MeasureGivenUp();
    MeasurePdfDrawing();
    std::printf("\nspread_bench (stalls only): %d DjVu pages of %dx%d, view %dx%d\n", kPages,
                kPageSize.width(), kPageSize.height(), kViewSize.width(), kViewSize.height());
    PrintStalls();
    PrintZoomsAndGivenUp();
    PrintPdfDrawing();
    view_.StopSpreadWorkers();
  }

  void RunPdfDrawingOnly() {
    MeasurePdfDrawing();
    PrintPdfDrawing();
  }

  void Run() {
    // Warm-up: the pages' bytes in the file cache, the libraries loaded.
    OpenToFirstSpreadPainted();
    Settle(view_);

    std::vector<double> first, alone, onDemand, fromCache;
    for (int run = 0; run < kRuns; ++run) {
      view_.StopSpreadWorkers();
      alone.push_back(TwoPagesThroughPageSlot());
      first.push_back(OpenToFirstSpreadPainted());
      // Turns ahead of the background worker: spreads that have not been rendered yet.
      for (const int target : {12, 5, 17}) {
        if (Cached(target)) continue;
        onDemand.push_back(TimedJump(target));
      }
    }
    // Everything rendered in the background: every turn draws a cache file.
    Settle(view_);
    for (int run = 0; run < kRuns; ++run) {
      for (const int target : {3, 9, 14, 19}) {
        if (!Cached(target) || document_.State().CurrentSpreadIndex.load() == target) continue;
        fromCache.push_back(TimedJump(target));
        Settle(view_);
      }
    }

    // The leading part arriving while the reader polls, its ticks at every phase.
    std::vector<double> arrivalQuiet, arrivalBusy;
    for (int run = 0; run < 5; ++run)
      arrivalQuiet.push_back(LeadingPartToFirstSpread(run, run * 200));
    WithBusyLoops(busyLoops_, [&] {
      for (int run = 0; run < 5; ++run)
        arrivalBusy.push_back(LeadingPartToFirstSpread(5 + run, run * 200));
      return 0.0;
    });
    view_.StopSpreadWorkers();
    OpenToFirstSpreadPainted();
    Settle(view_);

    MeasureStalls();
    MeasureZoomsAfterTurns();
    MeasureGivenUp();
    MeasurePdfDrawing();

    // Memory while reading through the document from its first page.
    view_.JumpToSpread(0);
    Settle(view_);
    ResetPeak();
    const double base = PeakMiB();
    for (int spread = 1; spread <= document_.State().LastSpreadIndex; ++spread) {
      view_.JumpToSpread(spread);
      for (int i = 0; i < 20; ++i) Pump();
    }
    Settle(view_);
    const double peak = PeakMiB();

    const double firstMs = Median(first), aloneMs = Median(alone);
    const double cachedMs = Median(fromCache), demandMs = Median(onDemand);
    std::printf("\nspread_bench: %d DjVu pages of %dx%d, view %dx%d, maximum zoom 3\n", kPages,
                kPageSize.width(), kPageSize.height(), kViewSize.width(), kViewSize.height());
    std::printf("  ready to first spread painted   %8.1f ms (median of %zu)\n", firstMs,
                first.size());
    std::printf("  two pages alone via PageSlot    %8.1f ms (median of %zu)\n", aloneMs,
                alone.size());
    std::printf("  ratio                           %8.2f\n", firstMs / aloneMs);
    std::printf("  of the first: the loading tick  %8.1f ms (median)\n", Median(loads_));
    const auto range = [](std::vector<double> values) {
      std::sort(values.begin(), values.end());
      char text[96];
      std::snprintf(text, sizeof text, "median %.0f ms (%.0f to %.0f ms)", Median(values),
                    values.front(), values.back());
      return std::string(text);
    };
    std::printf("  leading part on disk to first spread painted, quiet: %s\n",
                range(arrivalQuiet).c_str());
    std::printf("  the same with %d busy loops:                    %s\n", busyLoops_,
                range(arrivalBusy).c_str());
    std::printf(
        "  (the poll ticks once a second: up to 1,000 ms of each is the wait for a tick)\n");
    std::printf(
        "  turn to a background-rendered   %8.1f ms (median of %zu; the wipe adds 275 ms)\n",
        cachedMs, fromCache.size());
    std::printf("  turn rendered on demand         %8.1f ms (median of %zu)\n", demandMs,
                onDemand.size());
    std::printf("  ratio                           %8.2f\n", cachedMs / demandMs);
    std::printf("  peak memory turning all pages   %8.1f MiB (%.1f MiB before the first turn)\n",
                peak, base);
    std::printf("  workers at once at most         %8d\n", view_.Scheduler()->PeakWorkers());
    PrintStalls();
    PrintZoomsAndGivenUp();
    PrintPdfDrawing();
    view_.StopSpreadWorkers();
  }

 private:
  fs::path root_ = [] {
    std::string pattern = (fs::temp_directory_path() / "spread-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    fs::create_directories(fs::path(pattern) / "downloads");
    fs::create_directories(fs::path(pattern) / "sources");
    fs::create_directories(fs::path(pattern) / "reader");
    fs::create_directories(fs::path(pattern) / "temp");
    fs::permissions(fs::path(pattern) / "temp", fs::perms::owner_all);
    // The reader's private temporary folder (the render cache) lives in here too.
    setenv("KXW_TEMP_DIR", (fs::path(pattern) / "temp").c_str(), 1);
    return fs::path(pattern);
  }();
  CPagrinDoc document_{(root_ / "reader").string()};
  CPagrinView view_;
  std::string pack_;
  int busyLoops_;
  std::vector<double> loads_;  // of each first spread: the poll tick that loads the document
  double longestTurn_ = 0;     // the longest turn itself, of the stall runs
  Stall stalls_[2][2] = {};    // [animations on][turns, click zoom]
  Stall busyStall_;
  Stall reference_;      // the sleeper's longest gap in the last stall run
  Stall references_[2];  // of the 50 turns, [animations on]
  Stall busyReference_;  // of the 50 turns with busy loops
  std::vector<ZoomTimes> zoomsQuiet_, zoomsBusy_;
  std::vector<GivenUp> givenUp_;
  double pdfProgramMs_ = 0;
  double pdfInProcessMs_ = 0;
  long long pdfDifferingPixels_ = 0;
  int busyProbes_ = 0;
  int busyLongProbes_ = 0;
  int probes_ = 0;      // heartbeats of the last stall run
  int longProbes_ = 0;  // of them, those that came over 100 ms after the one before

 public:
  ~Bench() {
    view_.StopSpreadWorkers();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // As the reader does at its start.
  pagrin::KeepFreedImageMemory();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  win::test::SetMessageAnswerer([](const win::Message&) { return win::MessageAnswer::kOk; });
  try {
    int busyLoops = 8;
    bool stallsOnly = false;
    bool pdfOnly = false;
    for (int i = 1; i < argc; ++i) {
      const std::string option = argv[i];
      if (option == "--busy-loops" && i + 1 < argc) {
        busyLoops = std::max(0, std::atoi(argv[++i]));
      } else if (option == "--stalls") {
        stallsOnly = true;
      } else if (option == "--pdf") {
        pdfOnly = true;
      }
    }
    Bench bench(busyLoops);
    if (pdfOnly) {
      bench.RunPdfDrawingOnly();
    } else {
      stallsOnly ? bench.RunStallsOnly() : bench.Run();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "spread_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
