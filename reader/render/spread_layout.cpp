#include "reader/render/spread_layout.h"

#include <algorithm>
#include <limits>

namespace pagrin {
namespace {

// Truncates toward zero; a value beyond the range of int is limited, one that is not a
// number gives 0 (so that odd page sizes never make the conversion undefined).
template <class Real>
int Trunc(Real value) {
  if (!(value == value)) return 0;
  if (value >= static_cast<Real>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (value <= static_cast<Real>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(value);
}

int HalfWidth(const ViewMetrics& view) { return view.width / 2 - view.gap / 2; }

// The visible stretch of a page along one axis.
struct Span {
  int start = 0;
  int length = 0;
  int screen = 0;  // where it starts inside the view
};

// `room` is the view's room left for the page, `position` where the view's edge falls
// inside the page (negative while a margin shows first), `extent` the page's zoomed size;
// `screenWhenBefore` is the screen offset when the margin shows first.
Span VisibleSpan(int room, int position, int extent, int screenWhenBefore, int screen) {
  Span span;
  span.screen = screen;
  if (position < 0) {
    span.length = std::max(0, position + room);
    span.screen = screenWhenBefore;
  } else if (position > extent) {
    return span;
  } else {
    span.start = position;
    span.length = room;
  }
  span.length = std::clamp(span.length, 0, std::max(0, extent - span.start));
  return span;
}

// The vertical rule, the same for both pages.
Span VerticalSpan(const ZoomedPage& page, int scrollY, const ViewMetrics& view) {
  int room = page.canvasHeight - scrollY;
  if (room <= 0) return {};
  room = std::min(room, view.height);
  const int position = scrollY - page.topMargin;
  return VisibleSpan(room, position, page.height, -position, 0);
}

void SetVisible(ZoomedPage& page, const Span& across, const Span& down, bool rowsFromTop) {
  page.screenX = across.screen;
  page.screenY = down.screen;
  page.visibleLeft = std::max(0, across.start);
  page.visibleRight = page.visibleLeft + across.length;
  if (rowsFromTop) {
    page.visibleTop = std::max(0, down.start);
  } else {
    page.visibleTop = std::max(0, page.height - down.length - down.start);
  }
  page.visibleBottom = page.visibleTop + down.length;
}

}  // namespace

void LayOutFit(PageLayout& page, const ViewMetrics& view) {
  const int half = HalfWidth(view);
  const int height = view.height;
  const double pw = page.pageWidth;
  const double ph = page.pageHeight;
  const bool fits = pw <= half && ph <= height;
  const float s = fits ? 1.0f : static_cast<float>(std::min(half / pw, height / ph));

  page.scale = s;
  page.scaleX = s;
  page.scaleY = s;
  page.fitWidth = Trunc(pw * s);
  page.fitHeight = Trunc(ph * s);
  if (!fits) {
    const int fitWidth = page.fitWidth;
    const int fitHeight = page.fitHeight;
    if (half - fitWidth < 100) {
      page.scaleX = static_cast<float>(half / (pw + s * (half - fitWidth)));
      page.fitWidth = half;
    }
    if (height - fitHeight < 130) {
      page.scaleY = static_cast<float>(height / (ph + s * (height - fitHeight)));
      page.fitHeight = height;
    }
  }
  page.fitX = page.side == 0 ? half - page.fitWidth : view.width / 2 + view.gap / 2;
  page.fitY = (height - page.fitHeight) / 2;
  page.laidOut = true;
}

void LayOutZoomed(const PageLayout& page, ZoomedPage& zoomed, float zoom, const ViewMetrics& view) {
  zoomed.width = Trunc(page.pageWidth * page.scaleX * zoom);
  zoomed.height = Trunc(page.pageHeight * page.scaleY * zoom);
  zoomed.laidOut = true;
  if (zoom < 1.0f) {
    zoomed.visibleLeft = 0;
    zoomed.visibleTop = 0;
    zoomed.visibleRight = zoomed.width;
    zoomed.visibleBottom = zoomed.height;
    zoomed.screenX = page.side == 0 ? HalfWidth(view) - zoomed.width
                                    : view.width / 2 + view.gap / 2;
    zoomed.screenY = (view.height - zoomed.height) / 2;
    zoomed.leftMargin = zoomed.rightMargin = zoomed.topMargin = zoomed.bottomMargin = 0;
    zoomed.canvasWidth = view.width;
    zoomed.canvasHeight = view.height;
    return;
  }
  if (page.side == 0) {
    zoomed.leftMargin = Trunc(page.fitX * zoom);
    zoomed.rightMargin = 0;
  } else {
    zoomed.leftMargin = 0;
    zoomed.rightMargin = Trunc((HalfWidth(view) - page.fitWidth) * zoom);
  }
  zoomed.topMargin = Trunc(page.fitY * zoom);
  zoomed.bottomMargin = zoomed.topMargin;
  zoomed.canvasWidth = zoomed.leftMargin + zoomed.rightMargin + zoomed.width;
  zoomed.canvasHeight = zoomed.height + zoomed.topMargin + zoomed.bottomMargin;
}

void LocateVisibleParts(ZoomedPage& left, ZoomedPage& right, float zoom, bool recentre,
                        ZoomPosition& position, bool rowsFromTop, const ViewMetrics& view) {
  if (zoom < 1.0f) return;
  if (recentre) {
    position.scrollX = Trunc(zoom * position.centreX - position.centreX);
    position.scrollY = Trunc(zoom * position.centreY - position.centreY);
  }
  const int sx = position.scrollX;
  const int sy = position.scrollY;
  const float gutter = view.gap * zoom;

  // Left page.
  Span leftAcross;
  if (int room = left.canvasWidth - sx; room > 0) {
    room = std::min(room, view.width);
    const int x = sx - left.leftMargin;
    leftAcross = VisibleSpan(room, x, left.width, -x, 0);
  }
  SetVisible(left, leftAcross, VerticalSpan(left, sy, view), rowsFromTop);

  // Right page: after the left page's visible part, or alone once the left page is gone.
  const int shownLeft = leftAcross.length;
  int room = 0;
  int x = 0;
  int screen = 0;
  if (shownLeft > 0) {
    screen = left.screenX + shownLeft + Trunc(gutter);
    room = Trunc(view.width - left.screenX - shownLeft - gutter);
  } else {
    room = std::min(Trunc(left.canvasWidth + right.canvasWidth + gutter - sx), view.width);
    x = Trunc(sx - left.canvasWidth - gutter);
  }
  Span rightAcross;
  rightAcross.screen = screen;
  if (room > 0) rightAcross = VisibleSpan(room, x, right.width, shownLeft - x, screen);
  SetVisible(right, rightAcross, VerticalSpan(right, sy, view), rowsFromTop);
}

CanvasSize SpreadCanvasSize(const ZoomedPage& left, const ZoomedPage& right, float zoom,
                            const ViewMetrics& view) {
  if (!left.laidOut) return {4000, 2000};
  return {Trunc(left.canvasWidth + right.canvasWidth + view.gap * zoom),
          std::max(left.canvasHeight, right.canvasHeight)};
}

}  // namespace pagrin
