/*
 * Works out where the panel stands and how wide it may be, from its arguments alone. clamp_width
 * and next_preset_width produce setting values, panel_rects turns a setting into rectangles, and
 * in_edge_zone tests a point against those same rectangles, so the grab zone follows the
 * placement. Client sizes and insets that are not finite count as zero.
 */
#include <algorithm>
#include <cmath>

#include "win/side/panel.h"

#include "win/app/chrome/layout.h"

namespace talvo_browser::win::side {
namespace {

constexpr double kKeepForPage = 360;  // as the layout's side_panel_width leaves the page
constexpr double kLowestSetting = 320;
constexpr double kHighestSetting = 720;
constexpr double kLowestPageHeight = 84;
constexpr double kEdgeOutside = 7;  // px left of the panel that still grab its edge

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

PanelRects panel_rects(platform::LogicalSize client, const app::Insets& insets, std::uint32_t setting) {
  const double w = finite_or_zero(client.width);
  const double h = finite_or_zero(client.height);
  const double top = finite_or_zero(insets.top);
  const double p = app::side_panel_width(w, setting);
  const double x = w - finite_or_zero(insets.right) - p;
  // The rectangles are at least 1 px wide, while the last member keeps the unrounded-up p.
  const double width = std::max(p, 1.0);
  const double app_height =
      std::max(std::max(h - top - finite_or_zero(insets.bottom), kLowestPageHeight) - kTitleBarHeight, 1.0);
  return {{x, top, width, kTitleBarHeight}, {x, top + kTitleBarHeight, width, app_height}, x, p};
}

bool in_edge_zone(const PanelRects& r, double x, double y) {
  const double top = r.title_bar.y;
  // With the panel's left at 800, x from 793 up to but not including 801 grabs the edge.
  return x >= r.left - kEdgeOutside && x < r.left + 1 && y >= top && y <= top + kTitleBarHeight + r.app_view.height;
}

// A width between presets goes to the next one up, 400 to 460; from 560 on it wraps to 380.
std::uint32_t next_preset_width(std::uint32_t current) {
  if (current < 380) return 380;
  if (current < 460) return 460;
  if (current < 560) return 560;
  return 380;
}

std::optional<std::uint32_t> clamp_width(double value, double client_width) {
  if (!std::isfinite(value)) return std::nullopt;
  // A client width of 900 allows 540, 1200 stops at 720, and 600 still allows 320, because the
  // lowest setting wins over the page's share.
  const double upper = std::min(kHighestSetting, std::max(kLowestSetting, finite_or_zero(client_width) - kKeepForPage));
  return static_cast<std::uint32_t>(std::min(upper, std::max(kLowestSetting, std::round(value))));
}

}  // namespace talvo_browser::win::side
