/*
 * Test helpers for the reading view. Pump and PumpUntil serve Qt events, either for a fixed time
 * or until a predicate holds. Settle builds on PumpUntil to wait until the view's scheduler stays
 * at rest across an event pass. OpenAndLoad drives the document's buffering timer by hand instead
 * of waiting for it. Screenshot, PageShare and ShowsPage inspect grabbed pixels, and UsageLog
 * reads the usage file back after flushing.
 */
#include "reader/app/tests/view_test_support.h"

#include <gtest/gtest.h>

#include <QThread>
#include <chrono>

#include "common/codepage.h"
#include "reader/app/pagrin_view.h"
#include "reader/document/pagrin_doc.h"
#include "reader/pages/tests/page_fixtures.h"
#include "reader/spreads/tests/djvu_pages.h"
#include "tests/support/test_folder.h"

namespace pagrin::test {

void Pump(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // A do-while, so even a zero or negative duration serves events once.
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  } while (std::chrono::steady_clock::now() < end);
}

bool PumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    // The short sleep keeps the wait from spinning the processor between event passes.
    QThread::msleep(2);
  }
  return true;
}

void Settle(CPagrinView& view) {
  // Settle ignores PumpUntil's result: after the two-minute limit it returns whether or not the
  // scheduler came to rest.
  PumpUntil([&] {
    QApplication::processEvents();
    if (!view.Scheduler()->IsAtRest()) return false;
    // Every run that ended has posted its message: served now.
    QApplication::processEvents();
    // The check is repeated because messages served by the second pass can start new runs.
    return view.Scheduler()->IsAtRest();
  });
}

bool OpenAndLoad(CPagrinDoc& document, const std::string& pack) {
  document.OnOpenDocument(pack);
  // At most 20 ticks, fewer once polling stops; the result is read from the state either way.
  for (int tick = 0; tick < 20 && document.IsPolling(); ++tick) document.BufferingTimerProc();
  return document.State().DocumentLoaded;
}

QImage Screenshot(CPagrinView& view) {
  return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

double PageShare(const QImage& image) {
  int pages = 0;
  int all = 0;
  // Only every tenth pixel in each direction is sampled: a 100×50 image gives 10 × 5 = 50 samples.
  for (int y = 0; y < image.height(); y += 10) {
    for (int x = 0; x < image.width(); x += 10, ++all) {
      if (image.pixel(x, y) != qRgb(247, 243, 247)) ++pages;
    }
  }
  // An empty image answers 0 instead of dividing by zero.
  return all == 0 ? 0.0 : static_cast<double>(pages) / all;
}

bool ShowsPage(QRgb colour, int pageIndex) {
  return NearColour(colour, PageColour(pageIndex).rgb());
}

std::string UsageLog(CPagrinDoc& document, const std::string& readerFolder) {
  document.FlushUsageLog();
  return kxw::FromGbk(kxw::test::ReadFile(readerFolder + "/Clk.dat"));
}

}  // namespace pagrin::test
