/*
 * Stops a record's worker when the record is destroyed, and fills a new record's pages.
 */
#include "reader/document/spread_record.h"

#include <chrono>

namespace pagrin {

SpreadRecord::~SpreadRecord() {
  if (!gate.IsRunning()) return;
  // Cancel is set before Resume, so a worker paused at a safe point wakes and sees the stop
  // request. The loop then waits one second at a time until the worker ends.
  cancel = 1;
  gate.Resume();
  while (!gate.WaitUntilFinished(std::chrono::seconds(1))) {
  }
}

void InitSpreadPages(SpreadRecord& spread, int spreadIndex, int leftPage, int leftType,
                     int rightPage, int rightType) {
  spread.index = spreadIndex;
  spread.pages[0].pageIndex = leftPage;
  spread.pages[0].pageType = leftType;
  spread.pages[0].side = 0;
  spread.pages[1].pageIndex = rightPage;
  spread.pages[1].pageType = rightType;
  spread.pages[1].side = 1;
  // Both pages point at the spread's one cancel flag, so a single store stops the work on both.
  for (PageSlot& page : spread.pages) page.cancel = &spread.cancel;
}

}  // namespace pagrin
