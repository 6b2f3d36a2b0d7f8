// The values that the reader's document, view and spread workers share. The document owns
// the one ReaderState of the process; the two global locks live as long as the process.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "reader/document/spread_record.h"

namespace pagrin {

struct ReaderState {
  std::vector<std::unique_ptr<SpreadRecord>> Spreads;
  int LastSpreadIndex = -1;
  std::atomic<int> CurrentSpreadIndex{-1};  // read by the workers
  SpreadRecord* CurrentSpread = nullptr;
  int BackgroundSpreadIndex = -1;
  SpreadRecord* BackgroundSpread = nullptr;
  float MaxZoomFactor = 3.0f;
  float StepZoomFactor = 2.0f;
  int ZoomState = -1;  // -1 no document, 0 fit, 1 click zoom, 2 step zoom
  int ViewWidth = 0;   // taken by the view at its first layout
  int ViewHeight = 0;
  int PageGap = 2;
  bool DocumentLoaded = false;
  std::atomic<bool> ReadyPostingEnabled{true};
  std::string TempFolder;  // the reader's private temporary folder
};

// Lowers MaxZoomFactor (and StepZoomFactor with it, to MaxZoomFactor - 1) so that the
// spread's maximum-zoom image at the view's size fits the image budget; a factor below 1
// becomes 1. Nothing changes for a factor that fits.
void BoundMaxZoomToView(ReaderState& state);

// Held around every call into a PDF engine.
std::mutex& PdfLock();
// Held while a spread image is written to its cache file.
std::mutex& CacheBitmapLock();

}  // namespace pagrin
