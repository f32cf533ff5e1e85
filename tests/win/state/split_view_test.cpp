#include "win/state/split_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace talvo_browser::win::split {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SplitPanes, WidthsFloorsAndRounding) {
  struct Case {
    double width, ratio;
    double left_w, right_x, right_w;
  };
  const Case cases[] = {
      {1006, 0.5, 500, 506, 500},   // avail 1000
      {406, 0.9, 200, 206, 200},    // min is half of 400, under 280: both panes 200
      {406, 0.1, 200, 206, 200},
      {1206, 0.1, 280, 286, 920},   // the left pane keeps 280
      {1206, 0.95, 920, 926, 280},  // and so does the right one
      {1006, kNaN, 500, 506, 500},  // not a number counts as 0.5
      {1006, std::numeric_limits<double>::infinity(), 500, 506, 500},
      {1007, 0.5, 501, 507, 500},   // 500.5 rounds away from zero
      {4, 0.5, 1, 6, 1},            // under the gap: 1 px panes
      {0, 0.3, 1, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " at " << c.ratio);
    const Panes p = panes({10, 20, c.width, 300}, c.ratio);
    EXPECT_EQ(p.left, (platform::LogicalRect{10, 20, c.left_w, 300}));
    EXPECT_EQ(p.right, (platform::LogicalRect{10 + c.right_x, 20, c.right_w, 300}));
  }
  EXPECT_EQ(panes({0, 0, 1006, 0}, 0.5).left.height, 1);
}

TEST(SplitRatio, PointerOnTheDivider) {
  struct Case {
    double x0, width, x;
    std::optional<double> ratio;
  };
  const Case cases[] = {
      {100, 1006, 110, 0.28},         // far left: the left pane keeps 280
      {100, 1006, 5000, 0.72},        // past the right edge: 280 stay on the right
      {100, 1006, 100 + 403, 0.4},    // the pointer holds the gap's middle
      {0, 406, 10, 0.5},              // both minimums meet in the middle
      {0, 3, 1, 0.5},                 // avail counts as 1: min and max 0.5
      {0, 1006, kNaN, std::nullopt},
      {0, 1006, std::numeric_limits<double>::infinity(), std::nullopt},
      {0, kNaN, 10, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << " " << c.width << " " << c.x);
    const auto r = ratio_at(c.x0, c.width, c.x);
    ASSERT_EQ(r.has_value(), c.ratio.has_value());
    if (r) {
      EXPECT_NEAR(*r, *c.ratio, 1e-12);
    }
  }
  // Never beyond 0.05..0.95, even where the minimums would allow it.
  EXPECT_NEAR(*ratio_at(0, 100000, 0), 0.05, 1e-12);
  EXPECT_NEAR(*ratio_at(0, 100000, 100000), 0.95, 1e-12);
}

TEST(SplitShown, PreviewPairAndWhatHidesThem) {
  const std::optional<core::tabs::SplitPair> pair = core::tabs::SplitPair{1, 2, 0.3};
  const std::optional<core::tabs::SplitPair> none;
  app::SplitPreview off;
  const app::SplitPreview on{true, 3, 3, 1, 0.5};
  struct Case {
    bool enabled, overview, fullscreen;
    const app::SplitPreview* preview;
    const std::optional<core::tabs::SplitPair>* pair;
    std::optional<std::uint64_t> active;
    std::optional<core::tabs::SplitPair> want;
  };
  const Case cases[] = {
      {true, false, false, &off, &pair, 1, pair},
      {true, false, false, &off, &pair, 2, pair},
      {true, false, false, &off, &pair, 3, std::nullopt},  // both in the background: kept, not shown
      {true, false, false, &off, &pair, std::nullopt, std::nullopt},
      {true, false, false, &on, &pair, 1, core::tabs::SplitPair{3, 1, 0.5}},  // the preview wins
      {true, false, false, &on, &none, std::nullopt, core::tabs::SplitPair{3, 1, 0.5}},
      {false, false, false, &on, &pair, 1, std::nullopt},
      {true, true, false, &off, &pair, 1, std::nullopt},
      {true, false, true, &on, &pair, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown_pair({c.enabled, c.overview, c.fullscreen, c.preview, c.pair, c.active}), c.want)
        << c.enabled << c.overview << c.fullscreen << " active " << c.active.value_or(0);
  }
}

TEST(SplitDivider, HitBand) {
  // 1006 wide at x0 100, y0 50, height 500: the gap runs from 600 to 606.
  const platform::LogicalRect content{100, 50, 1006, 500};
  struct Case {
    double x, y, top;
    bool hit;
  };
  const Case cases[] = {
      {599, 100, kNaN, true},  {607, 100, kNaN, true},  {598, 100, kNaN, false}, {608, 100, kNaN, false},
      {603, 50, kNaN, true},   {603, 550, kNaN, true},  {603, 49, kNaN, false},  {603, 551, kNaN, false},
      {603, 60, 90, false},    {603, 90, 90, true},     {603, 60, 10, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(on_divider(content, 0.5, c.top, c.x, c.y), c.hit) << c.x << "," << c.y << " top " << c.top;
  }
}

}  // namespace
}  // namespace talvo_browser::win::split
