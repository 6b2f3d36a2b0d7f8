#include "reader/render/spread_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pagrin {
namespace {

using Wide = std::int64_t;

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

// Sums and differences are taken in 64 bits and limited to the range of int, so that no
// zoom factor, page size or scroll position makes the arithmetic overflow.
int Limit(Wide value) {
  return static_cast<int>(
      std::clamp<Wide>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A page size from an opener: a size that is not a finite positive number counts as none.
double UsableSize(double size) { return std::isfinite(size) && size > 0.0 ? size : 0.0; }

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
Span VisibleSpan(int room, int position, int extent, Wide screenWhenBefore, int screen) {
  Span span;
  span.screen = screen;
  if (position < 0) {
    span.length = Limit(std::max<Wide>(0, Wide{position} + room));
    span.screen = Limit(screenWhenBefore);
  } else if (position > extent) {
    return span;
  } else {
    span.start = position;
    span.length = room;
  }
  span.length =
      Limit(std::clamp<Wide>(span.length, 0, std::max<Wide>(0, Wide{extent} - span.start)));
  return span;
}

// The vertical rule, the same for both pages.
Span VerticalSpan(const ZoomedPage& page, int scrollY, const ViewMetrics& view) {
  Wide room = Wide{page.canvasHeight} - scrollY;
  if (room <= 0) return {};
  room = std::min<Wide>(room, view.height);
  const Wide position = Wide{scrollY} - page.topMargin;
  return VisibleSpan(Limit(room), Limit(position), page.height, -position, 0);
}

void SetVisible(ZoomedPage& page, const Span& across, const Span& down, bool rowsFromTop) {
  page.screenX = across.screen;
  page.screenY = down.screen;
  page.visibleLeft = std::max(0, across.start);
  page.visibleRight = Limit(Wide{page.visibleLeft} + across.length);
  if (rowsFromTop) {
    page.visibleTop = std::max(0, down.start);
  } else {
    page.visibleTop = Limit(std::max<Wide>(0, Wide{page.height} - down.length - down.start));
  }
  page.visibleBottom = Limit(Wide{page.visibleTop} + down.length);
}

}  // namespace

void LayOutFit(PageLayout& page, const ViewMetrics& view) {
  const int half = HalfWidth(view);
  const int height = view.height;
  const double pw = UsableSize(page.pageWidth);
  const double ph = UsableSize(page.pageHeight);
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
    if (Wide{half} - fitWidth < 100) {
      page.scaleX = static_cast<float>(half / (pw + s * (Wide{half} - fitWidth)));
      page.fitWidth = half;
    }
    if (Wide{height} - fitHeight < 130) {
      page.scaleY = static_cast<float>(height / (ph + s * (Wide{height} - fitHeight)));
      page.fitHeight = height;
    }
  }
  page.fitX = page.side == 0 ? Limit(Wide{half} - page.fitWidth) : view.width / 2 + view.gap / 2;
  page.fitY = Limit((Wide{height} - page.fitHeight) / 2);
  page.laidOut = true;
}

void LayOutZoomed(const PageLayout& page, ZoomedPage& zoomed, float zoom, const ViewMetrics& view) {
  const double pw = UsableSize(page.pageWidth);
  const double ph = UsableSize(page.pageHeight);
  zoomed.width = Trunc(pw * page.scaleX * zoom);
  zoomed.height = Trunc(ph * page.scaleY * zoom);
  zoomed.laidOut = true;
  if (!(zoom >= 1.0f)) {
    zoomed.visibleLeft = 0;
    zoomed.visibleTop = 0;
    zoomed.visibleRight = zoomed.width;
    zoomed.visibleBottom = zoomed.height;
    zoomed.screenX = page.side == 0 ? Limit(Wide{HalfWidth(view)} - zoomed.width)
                                    : view.width / 2 + view.gap / 2;
    zoomed.screenY = Limit((Wide{view.height} - zoomed.height) / 2);
    zoomed.leftMargin = zoomed.rightMargin = zoomed.topMargin = zoomed.bottomMargin = 0;
    zoomed.canvasWidth = view.width;
    zoomed.canvasHeight = view.height;
    return;
  }
  if (page.side == 0) {
    zoomed.leftMargin = Trunc(static_cast<double>(page.fitX) * zoom);
    zoomed.rightMargin = 0;
  } else {
    zoomed.leftMargin = 0;
    zoomed.rightMargin = Trunc(static_cast<double>(Wide{HalfWidth(view)} - page.fitWidth) * zoom);
  }
  zoomed.topMargin = Trunc(static_cast<double>(page.fitY) * zoom);
  zoomed.bottomMargin = zoomed.topMargin;
  zoomed.canvasWidth = Limit(Wide{zoomed.leftMargin} + zoomed.rightMargin + zoomed.width);
  zoomed.canvasHeight = Limit(Wide{zoomed.height} + zoomed.topMargin + zoomed.bottomMargin);
}

void LocateVisibleParts(ZoomedPage& left, ZoomedPage& right, float zoom, bool recentre,
                        ZoomPosition& position, bool rowsFromTop, const ViewMetrics& view) {
  if (!(zoom >= 1.0f)) return;
  if (recentre) {
    position.scrollX = Trunc(static_cast<double>(zoom) * position.centreX - position.centreX);
    position.scrollY = Trunc(static_cast<double>(zoom) * position.centreY - position.centreY);
  }
  const int sx = position.scrollX;
  const int sy = position.scrollY;
  const double gutter = static_cast<double>(view.gap) * zoom;

  // Left page.
  Span leftAcross;
  if (Wide room = Wide{left.canvasWidth} - sx; room > 0) {
    room = std::min<Wide>(room, view.width);
    const Wide x = Wide{sx} - left.leftMargin;
    leftAcross = VisibleSpan(Limit(room), Limit(x), left.width, -x, 0);
  }
  SetVisible(left, leftAcross, VerticalSpan(left, sy, view), rowsFromTop);

  // Right page: after the left page's visible part, or alone once the left page is gone.
  const int shownLeft = leftAcross.length;
  int room = 0;
  int x = 0;
  int screen = 0;
  if (shownLeft > 0) {
    screen = Limit(Wide{left.screenX} + shownLeft + Trunc(gutter));
    room = Trunc(view.width - static_cast<double>(left.screenX) - shownLeft - gutter);
  } else {
    room = std::min(Trunc(static_cast<double>(left.canvasWidth) + right.canvasWidth + gutter - sx),
                    view.width);
    x = Trunc(static_cast<double>(sx) - left.canvasWidth - gutter);
  }
  Span rightAcross;
  rightAcross.screen = screen;
  if (room > 0) rightAcross = VisibleSpan(room, x, right.width, Wide{shownLeft} - x, screen);
  SetVisible(right, rightAcross, VerticalSpan(right, sy, view), rowsFromTop);
}

CanvasSize SpreadCanvasSize(const ZoomedPage& left, const ZoomedPage& right, float zoom,
                            const ViewMetrics& view) {
  if (!left.laidOut) return {4000, 2000};
  return {Trunc(static_cast<double>(left.canvasWidth) + right.canvasWidth +
                static_cast<double>(view.gap) * zoom),
          std::max(left.canvasHeight, right.canvasHeight)};
}

float BoundZoomFactor(float zoom, const ViewMetrics& view, std::int64_t budgetBytes,
                      int bytesPerPixel) {
  constexpr float kSmallest = 1.0f;
  if (!(zoom >= kSmallest)) return kSmallest;
  // The canvas at z is at most (W + G + 4) x z wide and (H + 4) x z high: each page with
  // its margins fills at most its half, plus the zoomed gutter and the truncations.
  const double width = std::max(0, view.width) + std::max(0, view.gap) + 4.0;
  const double height = std::max(0, view.height) + 4.0;
  const double largest =
      std::sqrt(static_cast<double>(budgetBytes) / std::max(1, bytesPerPixel) / (width * height));
  if (!(largest >= kSmallest)) return kSmallest;
  // Whole hundredths, as the header gives the zoom in percent.
  const double bounded = std::min<double>(zoom, std::floor(largest * 100.0) / 100.0);
  return static_cast<float>(bounded);
}

}  // namespace pagrin
