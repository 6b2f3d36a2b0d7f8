// One two-page spread of the loaded document, with what document loading fills in. The
// spread workers add their fields (lock, thread, image buffers, cache files) to these
// records; loading only creates them.
#pragma once

#include <atomic>
#include <cstdint>

#include "reader/render/tone.h"

namespace pagrin {

// One page place of a spread.
struct PageSlot {
  std::int32_t pageIndex = -100;  // -100: not filled; -1: no page (odd last spread)
  std::int32_t pageType = 0;      // the pack's document type
  std::int32_t side = 0;          // 0 left, 1 right
  ToneSettings tone;              // neutral until the page is opened
};

// Worker states.
enum SpreadState : std::int32_t {
  kSpreadNew = -1,
  kSpreadOpening = 0,
  kSpreadFit = 1,
  kSpreadMaxZoom = 2,
  kSpreadCaching = 3,
  kSpreadDone = 4,
};

struct SpreadRecord {
  std::int32_t index = -100;  // -100: not filled
  std::atomic<std::int32_t> state{kSpreadNew};
  std::atomic<std::int32_t> cancel{0};  // non-zero asks the worker to stop
  PageSlot pages[2];
};

// Fills a record: its index and, for both places, page index, type and side.
void InitSpreadPages(SpreadRecord& spread, int spreadIndex, int leftPage, int leftType,
                     int rightPage, int rightType);

}  // namespace pagrin
