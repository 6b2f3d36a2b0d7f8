// Where the two pages of a spread sit in the reading view: fitted into their halves, at a
// zoom factor, and which part of each zoomed page a scroll position shows.
//
// The left page (even index) ends at the gutter, the right page starts after it. A page
// smaller than its half keeps its natural size; a page that had to be reduced and would
// leave less than 100 pixels of its half (or 130 of the height) free is stretched to fill
// that side.
#pragma once

#include <cstdint>

namespace pagrin {

// The view's page area.
struct ViewMetrics {
  int width = 0;   // W: the client width
  int height = 0;  // H: the client height less 8
  int gap = 2;     // G: the gutter between the pages
};

// The zoom centre and the scroll position of the zoomed spread, in pixels.
struct ZoomPosition {
  int centreX = 0;
  int centreY = 0;
  int scrollX = 0;
  int scrollY = 0;
};

// The layout record of one page of a spread (the part of a page slot that layout reads
// and writes): the page size from its opener and the fitted layout.
struct PageLayout {
  int side = 0;            // 0 left page, 1 right page
  double pageWidth = 0.0;  // from the page's opener; 0 when it failed
  double pageHeight = 0.0;
  int fitWidth = 0;
  int fitHeight = 0;
  int fitX = 0;  // top-left corner inside the view
  int fitY = 0;
  float scale = 0.0f;   // s: the base scale
  float scaleX = 0.0f;  // t: horizontal scale
  float scaleY = 0.0f;  // u: vertical scale
  bool laidOut = false;
};

// The zoomed layout of one page.
struct ZoomedPage {
  int width = 0;   // zw
  int height = 0;  // zh
  int leftMargin = 0;
  int rightMargin = 0;
  int topMargin = 0;
  int bottomMargin = 0;
  int canvasWidth = 0;  // the page with its margins
  int canvasHeight = 0;
  // The visible part, in the zoomed page's pixel coordinates.
  int visibleLeft = 0;
  int visibleTop = 0;
  int visibleRight = 0;
  int visibleBottom = 0;
  int screenX = 0;  // dx, dy: where the visible part starts inside the view
  int screenY = 0;
  bool laidOut = false;
};

struct CanvasSize {
  int width = 0;
  int height = 0;
};

// Fills the fitted layout of the page from its page size and the view.
void LayOutFit(PageLayout& page, const ViewMetrics& view);

// Fills the zoomed layout of a fitted page for the zoom factor z. Below z = 1 the whole
// page is visible and placed against the gutter; from z = 1 on, the page gets margins that
// grow with z.
void LayOutZoomed(const PageLayout& page, ZoomedPage& zoomed, float zoom, const ViewMetrics& view);

// Fills the visible parts and screen offsets of both zoomed pages for the scroll position
// (nothing below z = 1). With `recentre` the scroll position is first set from the zoom
// centre. rowsFromTop is false for DjVu pages, whose vertical edges count from the bottom.
void LocateVisibleParts(ZoomedPage& left, ZoomedPage& right, float zoom, bool recentre,
                        ZoomPosition& position, bool rowsFromTop, const ViewMetrics& view);

// Every layout is computed without overflow for any page size, zoom factor and scroll
// position: results beyond the range of int are limited to it.

// The zoomed spread's canvas: both pages with their margins and the zoomed gutter;
// 4000 x 2000 before the left page has a zoomed layout.
CanvasSize SpreadCanvasSize(const ZoomedPage& left, const ZoomedPage& right, float zoom,
                            const ViewMetrics& view);

// The zoom factor lowered (to whole hundredths) so that the spread canvas of the view at
// that zoom, at `bytesPerPixel`, stays within `budgetBytes`; never below 1, which is also
// what a factor below 1 (or not a number) becomes.
float BoundZoomFactor(float zoom, const ViewMetrics& view, std::int64_t budgetBytes,
                      int bytesPerPixel);

}  // namespace pagrin
