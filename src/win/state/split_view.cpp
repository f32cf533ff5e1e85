/*
 * Turns a content area and a ratio into two pane rectangles, turns a pointer position back into a
 * ratio, and decides which pair is on screen. panes and ratio_at both take the pane minimum from
 * left_bounds, so layout and drag agree on it. on_divider gets the gap's place from panes, and
 * focus_check gets the pair through shown, which fills shown_pair's inputs from the state.
 */
#include "win/state/split_view.h"

#include <algorithm>
#include <cmath>

#include "win/state/state.h"

namespace talvo_browser::win::split {
namespace {

constexpr double kPaneFloor = 280;
constexpr double kLowestRatio = 0.05;
constexpr double kHighestRatio = 0.95;

struct Bounds {
  double min = 0;
  double max = 0;
};

Bounds left_bounds(double avail) {
  // Up to 560 px the minimum is half the space, so both bounds meet and the ratio has no effect:
  // 400 gives 200..200, while 1000 gives 280..720. min never exceeds max, which std::clamp
  // requires.
  const double min = std::min(avail * 0.5, kPaneFloor);
  return {min, std::max(avail - min, min)};
}

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

double finite_ratio(double ratio) { return finite_or(ratio, 0.5); }

Panes panes(const platform::LogicalRect& content, double ratio) {
  const double avail = std::max(finite_or(content.width, 0) - kGap, 0.0);
  const Bounds b = left_bounds(avail);
  // std::round rounds half away from zero.
  const double left = std::clamp(std::round(finite_ratio(ratio) * avail), b.min, b.max);
  const double h = std::max(finite_or(content.height, 0), 1.0);
  Panes p;
  p.left_width = left;
  p.left = {content.x, content.y, std::max(left, 1.0), h};
  p.right = {content.x + left + kGap, content.y, std::max(avail - left, 1.0), h};
  return p;
}

std::optional<double> ratio_at(double x0, double width, double x) {
  if (!std::isfinite(x) || !std::isfinite(x0) || !std::isfinite(width)) return std::nullopt;
  const double avail = std::max(width - kGap, 1.0);
  const Bounds b = left_bounds(avail);
  const double left = std::clamp(x - x0 - kGap / 2, b.min, b.max);
  // The outer limits matter only above 5600 px, where 280 px is under 5% of the space. With x0 0
  // and width 1006, a pointer at 100 gives 97, raised to 280, so 0.28.
  const double ratio = std::clamp(left / avail, kLowestRatio, kHighestRatio);
  if (!std::isfinite(ratio)) return std::nullopt;
  return ratio;
}

std::optional<core::tabs::SplitPair> shown_pair(const ShownInputs& in) {
  if (!in.enabled || in.overview || in.page_fullscreen) return std::nullopt;
  // The preview's tabs are not compared with the active tab, unlike the window's own pair below.
  if (in.preview != nullptr && in.preview->on) return core::tabs::SplitPair{in.preview->a, in.preview->b, in.preview->ratio};
  if (in.pair == nullptr || !*in.pair || !in.active) return std::nullopt;
  const core::tabs::SplitPair& p = **in.pair;
  if (*in.active != p.a && *in.active != p.b) return std::nullopt;
  return p;
}

std::optional<core::tabs::SplitPair> shown(const app::AppState& app) {
  const app::BrowserWindow& w = app.window;
  return shown_pair({.enabled = app.settings.split_view,
                     .overview = w.overview_open,
                     .page_fullscreen = w.page_fullscreen.has_value(),
                     .preview = &w.split_preview,
                     .pair = &w.tabs.split(),
                     .active = w.tabs.active()});
}

bool focus_check(const app::AppState& app, std::uint64_t view) {
  if (app.window.tabs.active() == view) return true;
  const auto pair = shown(app);
  return pair && (pair->a == view || pair->b == view);
}

bool on_divider(const platform::LogicalRect& content, double ratio, double top_inset, double x, double y) {
  const double left = panes(content, ratio).left_width;
  const double x0 = content.x;
  // The negated range makes a NaN x miss. For content at x 0, 1006 wide, at ratio 0.5, left is 500
  // and 499 to 507 hits.
  if (!(x >= std::max(left, 1.0) + x0 - 1 && x <= left + x0 + kGap + 1)) return false;
  const double top = std::isnan(top_inset) ? content.y : std::max(content.y, top_inset);
  return y >= top && y <= content.y + std::max(content.height, 1.0);
}

}  // namespace talvo_browser::win::split
