// One two-page spread of the loaded document: its two pages, its images and the worker
// that prepares them. Document loading creates the records; the spread workers
// (reader/spreads) run on them, and the reading view shows their images.
//
// Ownership of a record's pages and images: while a worker runs, it holds the spread lock
// and alone touches them; it gives the lock up only while it waits at a safe point (see
// WorkerGate) and at its end. The main thread touches them while no worker runs, or after
// taking the spread lock (which pauses the worker at its next safe point).
#pragma once

#include <QPoint>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "reader/document/worker_gate.h"
#include "reader/pages/page_slot.h"
#include "reader/pages/spread_images.h"

namespace pagrin {

// Worker states.
enum SpreadState : std::int32_t {
  kSpreadNew = -1,     // worker created, no step begun
  kSpreadOpening = 0,  // opening the pages
  kSpreadFit = 1,      // rendering the fit image
  kSpreadMaxZoom = 2,  // rendering the maximum-zoom image
  kSpreadCaching = 3,  // maximum-zoom pages drawn, its cache file being written
  kSpreadDone = 4,     // done, or stopped by the main thread
};

// The steps a worker run takes.
struct SpreadSteps {
  bool open = false;
  bool fit = false;
  bool maxZoom = false;
};

struct SpreadRecord {
  SpreadRecord() = default;
  // Stops a worker that is still running and waits for its end (the scheduler normally has).
  ~SpreadRecord();
  SpreadRecord(const SpreadRecord&) = delete;
  SpreadRecord& operator=(const SpreadRecord&) = delete;

  std::int32_t index = -100;  // -100: not filled
  std::atomic<std::int32_t> state{kSpreadNew};
  std::atomic<std::int32_t> cancel{0};  // non-zero asks the worker to stop at its next check

  std::mutex lock;    // the spread lock
  WorkerGate gate;    // whether the worker runs; its pause
  SpreadSteps steps;  // the switches of the latest run

  SpreadImages images;
  bool useStoredOffset = false;  // the zoomed views take their position from storedOffset
  QPoint storedOffset;           // position of the zoomed view inside the zoomed spread

  // A background run of this spread ended without a fit cache file, or a run failed: the
  // background search does not choose it again for this document.
  bool backgroundTried = false;

  PageSlot pages[2];  // left (side 0), right (side 1)
  SpreadPages Pages() { return SpreadPages(pages); }
};

// Fills a record: its index and, for both places, page index, type and side.
void InitSpreadPages(SpreadRecord& spread, int spreadIndex, int leftPage, int leftType,
                     int rightPage, int rightType);

}  // namespace pagrin
