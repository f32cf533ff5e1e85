#pragma once
// Where the two panes of a split view lie, which pair is shown, and what a pointer on the
// divider means. Pure functions of the window record and the settings: the layout, the hit
// test, the pane lookups, the shell state and whatever asks whether a page is on screen take
// their answers from here, so none of them needs split view's operations.

#include <cstdint>
#include <optional>

#include "core/tabs/tab_list.h"
#include "platform/geometry.h"
#include "win/state/fwd.h"
#include "win/state/window.h"

namespace talvo_browser::win::split {

// The gap between the panes, which is also the divider.
inline constexpr double kGap = 6;

struct Panes {
  platform::LogicalRect left;   // tab a
  platform::LogicalRect right;  // tab b
  double left_width = 0;        // the left pane's width before its 1 px floor; the gap starts there
  friend bool operator==(const Panes&, const Panes&) = default;
};

// The panes of a content area at a ratio: each side keeps min(half, 280) px, the left width
// is rounded half away from zero, and a pane is never under 1 px. A ratio that is not finite
// counts as 0.5.
Panes panes(const platform::LogicalRect& content, double ratio);

// The ratio a pointer at window x gives, the pointer holding the middle of the gap: within
// 0.05..0.95 and leaving each side its minimum; none when x (or the result) is not finite.
std::optional<double> ratio_at(double x0, double width, double x);

// What decides whether a split is on screen.
struct ShownInputs {
  bool enabled = false;  // the splitView setting
  bool overview = false;
  bool page_fullscreen = false;
  const app::SplitPreview* preview = nullptr;
  const std::optional<core::tabs::SplitPair>* pair = nullptr;
  std::optional<std::uint64_t> active;
};

// The pair on screen: the preview while it is on, else the window's pair when the active tab
// is one of it; none while the feature is off, in the overview or in a page's full screen.
std::optional<core::tabs::SplitPair> shown_pair(const ShownInputs& in);

// The pair on screen in the current window, if any.
std::optional<core::tabs::SplitPair> shown(const app::AppState& app);

// The view is on screen: the active tab's, or one of the shown pair.
bool focus_check(const app::AppState& app, std::uint64_t view);

// Whether a point lies on the divider of the panes at `ratio`: from one pixel left of the
// gap to one right of it, and below the shell's top inset (ignored when not a number).
bool on_divider(const platform::LogicalRect& content, double ratio, double top_inset, double x, double y);

// A ratio read back from a session or a command: not finite gives 0.5.
double finite_ratio(double ratio);

}  // namespace talvo_browser::win::split
