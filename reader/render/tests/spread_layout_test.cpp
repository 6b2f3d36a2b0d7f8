#include "reader/render/spread_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "reader/render/image_memory.h"

namespace pagrin {
namespace {

// A view of 1000 x 708 client pixels: the page area is 1000 x 700, each half 499 wide.
const ViewMetrics kView{1000, 700, 2};

PageLayout Fitted(double width, double height, int side) {
  PageLayout page;
  page.side = side;
  page.pageWidth = width;
  page.pageHeight = height;
  LayOutFit(page, kView);
  return page;
}

ZoomedPage Zoomed(const PageLayout& page, float zoom) {
  ZoomedPage zoomed;
  LayOutZoomed(page, zoomed, zoom, kView);
  return zoomed;
}

struct FitCase {
  const char* name;
  double width, height;
  int side;
  int fitWidth, fitHeight, fitX, fitY;
  float scale, scaleX, scaleY;
};

TEST(SpreadLayoutTest, PagesFitTheirHalves) {
  const float s = 700.0f / 1800.0f;
  const std::vector<FitCase> cases = {
      // Reduced by s = 0.3889 to 466 x 700; 33 pixels of the half stay free, so the page is
      // stretched to 499; no height is free, so u = 700 / 1800.
      {"tall page stretched", 1200, 1800, 0, 499, 700, 0, 0, s,
       static_cast<float>(499 / (1200.0 + s * 33)), 700.0f / 1800.0f},
      {"same page on the right", 1200, 1800, 1, 499, 700, 501, 0, s,
       static_cast<float>(499 / (1200.0 + s * 33)), 700.0f / 1800.0f},
      // Smaller than its half: never enlarged, against the gutter, centred vertically.
      {"small page left", 400, 300, 0, 400, 300, 99, 200, 1, 1, 1},
      {"small page right", 400, 300, 1, 400, 300, 501, 200, 1, 1, 1},
      // Reduced to 300 x 700: 199 pixels stay free across, so only the height is kept.
      {"narrow page", 600, 1400, 0, 300, 700, 199, 0, 0.5f, 0.5f, 0.5f},
      // Reduced to 499 x 124: only the width is stretched (nothing to stretch there).
      {"wide page", 2000, 500, 0, 499, 124, 0, 288, 0.2495f, 0.2495f, 0.2495f},
      // A page whose opener failed has no size.
      {"failed page", 0, 0, 0, 0, 0, 499, 350, 1, 1, 1},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PageLayout page = Fitted(c.width, c.height, c.side);
    EXPECT_TRUE(page.laidOut);
    EXPECT_EQ(page.fitWidth, c.fitWidth);
    EXPECT_EQ(page.fitHeight, c.fitHeight);
    EXPECT_EQ(page.fitX, c.fitX);
    EXPECT_EQ(page.fitY, c.fitY);
    EXPECT_FLOAT_EQ(page.scale, c.scale);
    EXPECT_FLOAT_EQ(page.scaleX, c.scaleX);
    EXPECT_FLOAT_EQ(page.scaleY, c.scaleY);
  }
}

struct ZoomCase {
  const char* name;
  double width, height;
  int side;
  float zoom;
  ZoomedPage expected;
};

TEST(SpreadLayoutTest, ZoomedPagesGetMarginsFromOneOn) {
  const PageLayout tall = Fitted(1200, 1800, 0);
  const int tallWidth = static_cast<int>(1200.0 * tall.scaleX * 2.0f);
  const std::vector<ZoomCase> cases = {
      // width, height, margins l r t b, canvas, visible l t r b, screen, laid out
      {"small left x2",
       400,
       300,
       0,
       2,
       {800, 600, 198, 0, 400, 400, 998, 1400, 0, 0, 0, 0, 0, 0, true}},
      {"small right x2",
       400,
       300,
       1,
       2,
       {800, 600, 0, 198, 400, 400, 998, 1400, 0, 0, 0, 0, 0, 0, true}},
      {"tall left x2",
       1200,
       1800,
       0,
       2,
       {tallWidth, 1400, 0, 0, 0, 0, tallWidth, 1400, 0, 0, 0, 0, 0, 0, true}},
      // Below 1 the whole page shows against the gutter on a view-sized canvas.
      {"small left x0.5",
       400,
       300,
       0,
       0.5f,
       {200, 150, 0, 0, 0, 0, 1000, 700, 0, 0, 200, 150, 299, 275, true}},
      {"small right x0.5",
       400,
       300,
       1,
       0.5f,
       {200, 150, 0, 0, 0, 0, 1000, 700, 0, 0, 200, 150, 501, 275, true}},
  };
  for (const ZoomCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ZoomedPage z = Zoomed(Fitted(c.width, c.height, c.side), c.zoom);
    const ZoomedPage& e = c.expected;
    EXPECT_EQ(z.width, e.width);
    EXPECT_EQ(z.height, e.height);
    EXPECT_EQ(z.leftMargin, e.leftMargin);
    EXPECT_EQ(z.rightMargin, e.rightMargin);
    EXPECT_EQ(z.topMargin, e.topMargin);
    EXPECT_EQ(z.bottomMargin, e.bottomMargin);
    EXPECT_EQ(z.canvasWidth, e.canvasWidth);
    EXPECT_EQ(z.canvasHeight, e.canvasHeight);
    if (c.zoom < 1) {
      EXPECT_EQ(z.visibleRight, e.visibleRight);
      EXPECT_EQ(z.visibleBottom, e.visibleBottom);
      EXPECT_EQ(z.screenX, e.screenX);
      EXPECT_EQ(z.screenY, e.screenY);
    }
    EXPECT_TRUE(z.laidOut);
  }
}

TEST(SpreadLayoutTest, SpreadCanvasJoinsBothPagesAndTheZoomedGutter) {
  ZoomedPage left;
  ZoomedPage right;
  const CanvasSize unset = SpreadCanvasSize(left, right, 2, kView);
  EXPECT_EQ(unset.width, 4000);
  EXPECT_EQ(unset.height, 2000);

  left = Zoomed(Fitted(1200, 1800, 0), 2);
  right = Zoomed(Fitted(400, 300, 1), 2);
  const CanvasSize canvas = SpreadCanvasSize(left, right, 2, kView);
  EXPECT_EQ(canvas.width, left.canvasWidth + right.canvasWidth + 4);
  EXPECT_EQ(canvas.height, 1400);
}

struct Visible {
  int left, top, right, bottom, screenX, screenY;
};

struct LocateCase {
  const char* name;
  int scrollX, scrollY;
  bool rowsFromTop;
  Visible left, right;
};

TEST(SpreadLayoutTest, VisiblePartsFollowTheScrollPosition) {
  // Two 400 x 300 pages at zoom 2: each 800 x 600 on a canvas of 998 x 1400, the left one
  // after a margin of 198, the right one followed by one; both 400 below the top.
  const PageLayout leftPage = Fitted(400, 300, 0);
  const PageLayout rightPage = Fitted(400, 300, 1);
  const std::vector<LocateCase> cases = {
      // At the top-left corner the left page shows from its margin on; no room remains for
      // the right page, which would start at 198 + 800 + 4.
      {"origin", 0, 0, true, {0, 0, 800, 300, 198, 400}, {0, 0, 0, 300, 1002, 400}},
      // The left page's last 98 columns, then the gutter, then the right page.
      {"both pages", 900, 500, true, {702, 100, 800, 600, 0, 0}, {0, 100, 800, 600, 102, 0}},
      // The left page has left the view: the right page's part starts at
      // trunc(sx - left canvas width - G x z) = 1100 - 998 - 4.
      {"right page only", 1100, 500, true, {0, 100, 0, 600, 0, 0}, {98, 100, 800, 600, 0, 0}},
      // In the zoomed gutter: the right page starts 2 pixels into the view.
      {"inside the gutter", 1000, 500, true, {0, 100, 0, 600, 0, 0}, {0, 100, 800, 600, 2, 0}},
      // DjVu rows count from the bottom: the same 500 rows are the page's lowest.
      {"rows from the bottom", 900, 500, false, {702, 0, 800, 500, 0, 0}, {0, 0, 800, 500, 102, 0}},
      // Beyond the bottom margin nothing is visible vertically.
      {"below the pages", 900, 1400, true, {702, 0, 800, 0, 0, 0}, {0, 0, 800, 0, 102, 0}},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZoomedPage left = Zoomed(leftPage, 2);
    ZoomedPage right = Zoomed(rightPage, 2);
    ZoomPosition position{0, 0, c.scrollX, c.scrollY};
    LocateVisibleParts(left, right, 2, false, position, c.rowsFromTop, kView);
    for (const auto& [page, e] : {std::pair{&left, c.left}, std::pair{&right, c.right}}) {
      SCOPED_TRACE(page == &left ? "left page" : "right page");
      EXPECT_EQ(page->visibleLeft, e.left);
      EXPECT_EQ(page->visibleTop, e.top);
      EXPECT_EQ(page->visibleRight, e.right);
      EXPECT_EQ(page->visibleBottom, e.bottom);
      EXPECT_EQ(page->screenX, e.screenX);
      EXPECT_EQ(page->screenY, e.screenY);
    }
  }
}

TEST(SpreadLayoutTest, RecentringScrollsAroundTheZoomCentre) {
  ZoomedPage left = Zoomed(Fitted(400, 300, 0), 2);
  ZoomedPage right = Zoomed(Fitted(400, 300, 1), 2);
  ZoomPosition position{500, 350, 0, 0};
  LocateVisibleParts(left, right, 2, true, position, true, kView);
  EXPECT_EQ(position.scrollX, 500);  // 2 x 500 - 500
  EXPECT_EQ(position.scrollY, 350);
  EXPECT_EQ(left.visibleLeft, 302);
  EXPECT_EQ(left.visibleRight, 800);
  EXPECT_EQ(left.visibleTop, 0);
  EXPECT_EQ(left.visibleBottom, 600);
  EXPECT_EQ(left.screenY, 50);
}

TEST(SpreadLayoutTest, BelowZoomOneNothingIsLocated) {
  ZoomedPage left = Zoomed(Fitted(400, 300, 0), 0.5f);
  ZoomedPage right = Zoomed(Fitted(400, 300, 1), 0.5f);
  ZoomPosition position{500, 350, 70, 80};
  LocateVisibleParts(left, right, 0.5f, true, position, true, kView);
  EXPECT_EQ(position.scrollX, 70);
  EXPECT_EQ(left.visibleRight, 200);
  EXPECT_EQ(left.screenX, 299);
  EXPECT_EQ(right.screenX, 501);
}

// Hostile values from a pack's header and odd pages: the layouts never overflow (the test
// build stops at any signed overflow) and stay inside the range of int.
TEST(SpreadLayoutTest, LayoutsOfAnyZoomPageSizeAndScrollPositionDoNotOverflow) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  const float zooms[] = {0.0f,
                         -1.0f,
                         0.5f,
                         1.0f,
                         3.6f,
                         167.44f,
                         1e6f,
                         1e9f,
                         -1e9f,
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  const double sizes[][2] = {{600, 800}, {0, 0},         {-5, 800},           {1e30, 1e30},
                             {-1e30, 3}, {65535, 65535}, {std::nan(""), 100}, {1e-30, 1e-30}};
  const ViewMetrics views[] = {kView, {3840, 2152, 2}, {1, 1, 2}, {0, 0, 2}};
  const int scrolls[] = {0, 500, -500, kMax, kMin};
  for (const ViewMetrics& view : views) {
    for (const auto& size : sizes) {
      for (const float zoom : zooms) {
        PageLayout pages[2];
        ZoomedPage zoomed[2];
        for (int side = 0; side < 2; ++side) {
          pages[side].side = side;
          pages[side].pageWidth = size[0];
          pages[side].pageHeight = size[1];
          LayOutFit(pages[side], view);
          LayOutZoomed(pages[side], zoomed[side], zoom, view);
        }
        for (const int scroll : scrolls) {
          ZoomPosition position{scroll, scroll, scroll, scroll == kMin ? kMax : -scroll};
          LocateVisibleParts(zoomed[0], zoomed[1], zoom, scroll % 2 == 0, position, true, view);
          LocateVisibleParts(zoomed[0], zoomed[1], zoom, false, position, false, view);
        }
        const CanvasSize canvas = SpreadCanvasSize(zoomed[0], zoomed[1], zoom, view);
        EXPECT_GE(static_cast<std::int64_t>(canvas.width), kMin);
      }
    }
  }
}

struct ZoomBoundCase {
  const char* name;
  float zoom;
  ViewMetrics view;
  float expected;  // negative: lowered below the zoom asked for
};

TEST(SpreadLayoutTest, TheMaximumZoomIsLoweredUntilItsImageFitsTheBudget) {
  const std::vector<ZoomBoundCase> cases = {
      {"a usual zoom stays", 3.6f, kView, 3.6f},
      {"a large view at a usual zoom", 3.6f, {1920, 1072, 2}, 3.6f},
      {"one changed byte of the header", 167.44f, kView, -1},
      {"the largest percent", 21474836.47f, {1920, 1072, 2}, -1},
      {"below 1 becomes 1", 0.5f, kView, 1.0f},
      {"zero becomes 1", 0.0f, kView, 1.0f},
      {"negative becomes 1", -3.6f, kView, 1.0f},
      {"not a number becomes 1", std::nanf(""), kView, 1.0f},
      {"a view too large for any zoom keeps 1", 3.6f, {40000, 40000, 2}, 1.0f},
  };
  for (const ZoomBoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    const float bounded = BoundZoomFactor(c.zoom, c.view, kImageBudgetBytes, 3);
    if (c.expected > 0) {
      EXPECT_FLOAT_EQ(bounded, c.expected);
      continue;
    }
    EXPECT_LT(bounded, c.zoom);
    EXPECT_GE(bounded, 1.0f);
    // The spread canvas of two pages filling their halves fits the budget at that zoom.
    PageLayout pages[2];
    ZoomedPage zoomed[2];
    for (int side = 0; side < 2; ++side) {
      pages[side].side = side;
      pages[side].pageWidth = 1e6;
      pages[side].pageHeight = 1e6 * c.view.height / c.view.width;
      LayOutFit(pages[side], c.view);
      LayOutZoomed(pages[side], zoomed[side], bounded, c.view);
    }
    const CanvasSize canvas = SpreadCanvasSize(zoomed[0], zoomed[1], bounded, c.view);
    EXPECT_LE(std::int64_t{canvas.width} * canvas.height * 3, kImageBudgetBytes);
    EXPECT_GT(std::int64_t{canvas.width} * canvas.height * 3, kImageBudgetBytes / 2)
        << "lowered no further than needed";
  }
}

}  // namespace
}  // namespace pagrin
