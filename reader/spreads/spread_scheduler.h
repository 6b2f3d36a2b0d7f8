// Which spread workers run: the foreground worker of the spread on display (its pages and
// maximum-zoom image) and at most one background worker (the fit image and its cache file
// of the next spread ahead that has none), chained by their ready messages; the page turn
// with its take-over of a background run; and the stops before another document or the
// close. No widgets: the reading view is reached through SpreadHost.
//
// Everything here runs on the main thread. Workers hand their ready messages and their
// images to the host, which queues them for the main thread.
#pragma once

#include <QImage>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "reader/document/reader_state.h"
#include "reader/pages/page_data_source.h"
#include "reader/spreads/spread_worker.h"

namespace pagrin {

class SpreadHost {
 public:
  virtual ~SpreadHost() = default;
  // Called on a worker's thread: queue OnPageReady(ticket) for the main thread.
  virtual void PostSpreadReady(const ReadyTicket& ticket) = 0;
  // Called on a worker's thread: the fit image of the spread on display as drawn so far.
  virtual void PostSpreadImage(const ReadyTicket& ticket, const QImage& image) = 0;
  // Both pages of the spread have arrived (the document's count advances).
  virtual bool IsSpreadDownloaded(int spreadIndex) = 0;
};

class SpreadScheduler {
 public:
  static constexpr QRgb kBackgroundColour = 0xFFF7F3F7;  // BackgroundColour: 247, 243, 247

  SpreadScheduler(ReaderState& state, const PageDataSource& source, SpreadHost& host);
  // Stops and joins every worker.
  ~SpreadScheduler();
  SpreadScheduler(const SpreadScheduler&) = delete;
  SpreadScheduler& operator=(const SpreadScheduler&) = delete;

  // The bit depth of the cache bitmap files (the display's, taken by the view).
  void SetCacheBitmapBits(int bits) { cacheBits_ = bits; }

  // The geometry of the spread images now: view size, gap, zoom factors, background.
  ViewGeometry Geometry() const;
  RenderCacheSettings CacheSettings() const;
  // A render context for the main thread: `display` shows a buffer at once.
  SpreadContext MainThreadContext(SpreadRecord& spread,
                                  std::function<void(const QImage&)> display) const;

  // A document's first spread is about to be shown: messages of earlier runs are stale.
  void BeginDocument();
  // Starts a run of the spread for the current document and turn; false while a run of the
  // spread is still going.
  bool StartSpreadWorker(SpreadRecord& spread, SpreadSteps steps);

  // Stops the foreground spread's worker and the background spread's (unless that one is
  // done): cancel, join, release what an idle spread holds, state 4. No ready message is
  // posted meanwhile.
  void StopSpreadWorkers(SpreadRecord* foreground, SpreadRecord* background);
  // Stops and joins the workers of every spread of the document; their messages go stale.
  void StopAllWorkers();

  // Handles a ready message: drops stale ones; joins the background worker; chooses the
  // next spread (after the message's, cyclically) that has no fit cache file and has not
  // been tried, and starts its fit run when it has arrived. A spread whose worker runs is
  // never chosen; a candidate that has not arrived ends the search.
  void OnPageReady(const ReadyTicket& ticket);

  // The page turn to CurrentSpreadIndex (set by the caller): pauses the previous and the
  // background worker, takes over a background run of the target (waiting for its end),
  // makes the target current in the fit state and calls `show` with it (no worker runs on
  // it then), stops the previous and the background worker and starts the target's
  // foreground run (open, maximum zoom).
  void TurnToSpread(const std::function<void(SpreadRecord& target)>& show);

  bool IsWorkerRunning(const SpreadRecord& spread) const { return spread.gate.IsRunning(); }
  // Waits at most `limit` for the spread's run to end; true when none runs.
  bool WaitForWorker(const SpreadRecord& spread, std::chrono::milliseconds limit) const;

  // Whether a worker's message belongs to the document and turn now shown.
  bool IsCurrentTicket(const ReadyTicket& ticket) const;

  // Workers whose threads run now, and the most that ever ran at once.
  int LiveWorkers() const { return live_.load(); }
  int PeakWorkers() const { return peak_.load(); }

 private:
  WorkerEnvironment Environment(int spreadIndex);
  SpreadRecord* SpreadAt(int index) const;

  ReaderState& state_;
  const PageDataSource& source_;
  SpreadHost& host_;
  int cacheBits_ = 24;
  std::uint64_t document_ = 1;
  std::uint64_t turn_ = 1;
  std::atomic<int> live_{0};
  std::atomic<int> peak_{0};
};

}  // namespace pagrin
