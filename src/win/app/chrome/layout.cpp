#include "win/app/chrome/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/log/log.h"
#include "win/app/tabs/content_views.h"
#include "win/state/fwd.h"
#include "win/app/popups/popup.h"
#include "win/content/content_view.h"
#include "win/content/page_config.h"
#include "win/state/split_view.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

using core::settings::TabLayout;

// Casting a double outside the integer's range is undefined, so the limits are tested first. 3e9
// as int32 gives 2147483647, -1.5 as uint32 gives 0, 2.5 gives 3 and NaN gives 0.
template <class Int>
Int round_saturated(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  if (r <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (r >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(r);
}

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }

// A scale the window system reports as zero, negative or not finite counts as 1.
double window_scale(const AppState& app) {
  const double s = app.window.main_window ? app.window.main_window->scale_factor() : 1.0;
  return std::isfinite(s) && s > 0 ? s : 1.0;
}

bool fullscreen(const AppState& app) { return app.window.page_fullscreen.has_value() || app.window.window_fullscreen; }

// The page runs beneath the toolbar only when the toolbar floats, the tabs are horizontal and the
// glass lets something through; under opaque chrome that strip would be hidden for nothing.
bool page_under_chrome(const LayoutInputs& in) {
  return in.float_window && in.layout == TabLayout::Horizontal && !in.chrome_opaque;
}

}  // namespace

std::int32_t round_to_i32(double value) { return round_saturated<std::int32_t>(value); }
std::uint32_t round_to_u32(double value) { return round_saturated<std::uint32_t>(value); }

Insets finite_insets(Insets in) {
  return {finite_or_zero(in.left), finite_or_zero(in.top), finite_or_zero(in.right), finite_or_zero(in.bottom)};
}

// A client of 1100 x 720 with a top inset of 80 and no others gives {0, 80, 1100, 640}, or {0, 0,
// 1100, 720} when the page runs under the chrome. Fullscreen ignores insets and side panel alike.
// Width and height never drop below 1, however large the insets are.
platform::LogicalRect content_rect_of(const LayoutInputs& in) {
  const double w = finite_or_zero(in.client.width);
  const double h = finite_or_zero(in.client.height);
  if (in.fullscreen) return {0, 0, std::max(w, 1.0), std::max(h, 1.0)};
  const Insets i = finite_insets(in.insets);
  double reserve = 0;
  if (in.side_panel_width) {
    reserve = side_panel_width(w, *in.side_panel_width) + kSidePanelGap;
  }
  const double width = std::max(w - i.left - i.right - reserve, 1.0);
  if (page_under_chrome(in)) return {i.left, 0, width, std::max(h - i.bottom, 1.0)};
  return {i.left, i.top, width, std::max(h - i.top - i.bottom, 1.0)};
}

std::uint32_t chrome_inset_of(const LayoutInputs& in) {
  if (!page_under_chrome(in) || in.fullscreen) return 0;
  return round_to_u32(finite_or_zero(in.insets.top) * in.scale);
}

bool glass_shows_through(std::uint8_t glass_applied) {
  using core::settings::GlassEffect;
  return glass_applied == static_cast<std::uint8_t>(GlassEffect::Acrylic) ||
         glass_applied == static_cast<std::uint8_t>(GlassEffect::Mica) ||
         glass_applied == static_cast<std::uint8_t>(GlassEffect::Blur);
}

platform::LogicalSize client_size(const AppState& app) {
  if (!app.window.main_window) return {};
  const platform::PhysicalSize c = app.window.main_window->client_size();
  const double scale = window_scale(app);
  return {static_cast<double>(c.width) / scale, static_cast<double>(c.height) / scale};
}

// The panel's width is filled in only while the panel shows; an absent value makes
// content_rect_of() reserve nothing.
LayoutInputs layout_inputs(const AppState& app) {
  LayoutInputs in;
  in.client = client_size(app);
  in.scale = window_scale(app);
  in.insets = app.window.insets;
  if (side_panel_shown(app)) {
    in.side_panel_width = app.settings.side_panel_width;
  }
  in.float_window = app.window.float_window != nullptr;
  in.layout = app.settings.tab_layout;
  in.fullscreen = fullscreen(app);
  in.chrome_opaque = !glass_shows_through(app.window.glass_applied);
  return in;
}

platform::LogicalRect content_rect(const AppState& app) { return content_rect_of(layout_inputs(app)); }

std::uint32_t float_chrome_height(const AppState& app) { return chrome_inset_of(layout_inputs(app)); }

namespace {

// The floating-chrome window's height in physical pixels for a top inset: the inset, or the
// whole client area while the overview covers it.
std::int32_t float_height(const AppState& app, double top) {
  const platform::PhysicalSize client = app.window.main_window->client_size();
  if (app.window.overview_open) return std::max(client.height, 1);
  const std::int32_t c = round_to_i32(finite_or_zero(top) * window_scale(app));
  return c > 0 ? std::min(c, std::max(client.height, 1)) : 1;
}

// No value means the floating window should not be seen: it does not exist, the shell lives in the
// main window, or the screen is taken by fullscreen.
std::optional<std::int32_t> shown_float_height(const AppState& app) {
  const BrowserWindow& w = app.window;
  if (!w.float_window || !w.shell_in_float || fullscreen(app)) return std::nullopt;
  return float_height(app, w.insets.top);
}

// The engine draws and keeps the whole view, so in the floating window it is no taller than
// what that window shows; the page lays out for the whole window from the state it is sent.
platform::LogicalRect shell_bounds_under(const AppState& app, std::optional<std::int32_t> float_px) {
  const platform::LogicalSize size = client_size(app);
  double height = std::max(size.height, 1.0);
  // Turns the pixels back into logical units, so 120 at scale 1.5 caps the view at 80. Without a
  // floating height the shell gets the whole client area.
  if (float_px) height = std::min(height, *float_px / window_scale(app));
  return {0, 0, std::max(size.width, 1.0), height};
}

}  // namespace

platform::LogicalRect shell_bounds(const AppState& app) { return shell_bounds_under(app, shown_float_height(app)); }

// Takes the inset as an argument instead of reading the stored one, so the bounds can be worked
// out for an inset not yet in the state.
platform::LogicalRect float_shell_bounds(const AppState& app, double top_inset) {
  return shell_bounds_under(app, float_height(app, top_inset));
}

// Position, size and view bounds are all set before show(), so the window does not appear with its
// old geometry. A minimised main window leaves everything as it was.
void place_float_chrome(AppState& app) {
  BrowserWindow& w = app.window;
  if (!w.float_window || w.main_window->minimized()) return;
  const std::optional<std::int32_t> height = shown_float_height(app);
  if (!height) {
    w.float_window->hide();
    if (w.shell_view) w.shell_view->set_bounds(shell_bounds(app));
    return;
  }
  const platform::PhysicalPoint origin = w.main_window->client_origin();
  const platform::PhysicalSize client = w.main_window->client_size();
  // Rounded corners follow the main window on Windows 11; a maximised one fills its area to the
  // edges, so the chrome over it must be square too.
  const auto corners = app.windows11 && !w.main_window->maximized() ? platform::CornerPreference::Round
                                                                     : platform::CornerPreference::Square;
  if (app.effects != nullptr) (void)app.effects->set_corner_preference(*w.float_window, corners);
  w.float_window->set_client_rect({origin.x, origin.y, client.width, *height});
  if (w.shell_view) w.shell_view->set_bounds(shell_bounds(app));
  w.float_window->show();
}

// Moves the shell view between the two windows when the tab layout calls for it. If the move
// fails, shell_in_float keeps its old value, so the next call tries again.
void sync_float_chrome(AppState& app) {
  BrowserWindow& w = app.window;
  if (!w.float_window) return;
  const bool wanted = app.settings.tab_layout == TabLayout::Horizontal;
  if (wanted != w.shell_in_float && w.shell_view) {
    Result<void> moved = w.shell_view->reparent(wanted ? *w.float_window : *w.main_window);
    if (!moved) {
      core::log::error(kLogTarget, "không chuyển được giao diện sang cửa sổ {}: {}", wanted ? "kính nổi" : "chính",
                       moved.error().chain_form());
      return;
    }
    // Has to change before place_float_chrome() runs, which decides from this flag whether the
    // floating window is shown or hidden.
    w.shell_in_float = wanted;
    // Back in the main window the shell must lie under the tab views.
    if (!wanted) (void)send_to_bottom(*w.shell_view);
    core::log::info(kLogTarget, "thanh công cụ nổi: {}", wanted ? "bật" : "tắt (tab dọc)");
  }
  place_float_chrome(app);
}

Result<void> send_to_bottom(platform::WebView& view) {
  view.send_to_back();
  return {};
}

void place_tab_views(AppState& app, std::optional<std::uint64_t> keep, bool force) {
  BrowserWindow& w = app.window;
  if (w.overview_open) return;
  const platform::LogicalRect content = content_rect(app);
  std::vector<std::pair<std::uint64_t, platform::LogicalRect>> placed;
  if (const auto pair = split::shown(app)) {
    const split::Panes p = split::panes(content, pair->ratio);
    placed = {{pair->a, p.left}, {pair->b, p.right}};
  } else if (const auto active = w.tabs.active()) {
    placed = {{*active, content}};
  }
  for (const auto& [tab, rect] : placed) {
    if (!create_tab_view(app, tab)) continue;
    content::ContentView& view = w.views.at(tab);
    if (!view.visible || force) {
      content::show_view_at(view, rect);
    } else if (view.web) {
      view.web->set_bounds(rect);
    }
  }
  const auto on_screen = [&](std::uint64_t id) {
    for (const auto& [tab, rect] : placed) {
      if (tab == id) return true;
    }
    return false;
  };
  for (auto& [id, view] : w.views) {
    if (view.visible && !on_screen(id) && id != keep && !w.pending_hides.contains(id)) content::hide_view(view);
  }
}

void relayout(AppState& app) {
  BrowserWindow& w = app.window;
  if (!w.main_window) return;
  if (w.shell_view) w.shell_view->set_bounds(shell_bounds(app));
  place_tab_views(app);
  layout_side_panel(app);
  place_float_chrome(app);
  if (!w.float_window) return;
  const std::uint32_t inset = float_chrome_height(app);
  if (inset == w.chrome_inset_px) return;
  w.chrome_inset_px = inset;
  const std::string script = content::push_page_config(content_view_options(app));
  for (auto& [id, view] : w.views) {
    if (view.web) view.web->execute_script(script);
  }
}

void on_page_fullscreen(AppState& app, std::uint64_t tab, bool entering) {
  BrowserWindow& w = app.window;
  if (entering) {
    // A page in the split's other pane is visible too, so its tab is made active first and then
    // passes the check below. This is skipped while some page already holds the screen.
    if (w.tabs.active() != tab && !w.page_fullscreen) {
      const auto pair = split::shown(app);
      if (pair && (pair->a == tab || pair->b == tab)) w.tabs.activate(tab);
    }
    // Only the page the window shows may take the screen: a hidden page could draw a fake
    // browser over everything.
    if (w.tabs.active() != tab) {
      core::log::info(kLogTarget, "từ chối toàn màn hình của tab {}: tab không hiển thị", tab);
      return;
    }
    w.page_fullscreen = tab;
    w.main_window->set_fullscreen(true);
  } else {
    // Only the tab that holds the screen can give it back; a late or repeated leave from another
    // tab changes nothing.
    if (w.page_fullscreen != tab) return;
    w.page_fullscreen.reset();
    // If the window was made fullscreen by itself before the page asked, it stays so after the
    // page leaves.
    if (!w.window_fullscreen) w.main_window->set_fullscreen(false);
  }
  hide_popup(app);
  relayout(app);
  w.ui_dirty = true;
}

void toggle_fullscreen(AppState& app) {
  BrowserWindow& w = app.window;
  w.window_fullscreen = !w.window_fullscreen;
  w.main_window->set_fullscreen(w.window_fullscreen);
  hide_popup(app);
  relayout(app);
  w.ui_dirty = true;
}

bool is_dark(core::settings::Theme theme, const platform::Window& main_window) {
  switch (theme) {
    case core::settings::Theme::Light:
      return false;
    case core::settings::Theme::Dark:
      return true;
    case core::settings::Theme::System:
      break;
  }
  return main_window.dark_theme();
}

platform::Colour page_background(core::settings::Theme theme, const platform::Window& main_window) {
  if (is_dark(theme, main_window)) return {22, 26, 31, 255};
  return {255, 255, 255, 255};
}

// The page keeps 360 units as long as that leaves the panel at least 280. With a setting of 400, a
// client of 1100 gives 400, one of 700 gives 340 and one of 500 gives 280. A setting below 280 is
// used as it is.
double side_panel_width(double client_width, std::uint32_t setting) {
  constexpr double kKeepForPage = 360;
  constexpr double kNarrowest = 280;
  return std::min(static_cast<double>(setting), std::max(finite_or_zero(client_width) - kKeepForPage, kNarrowest));
}

// The panel belongs to one window at a time, so the others reserve no room for it.
bool side_panel_shown(const AppState& app) {
  const BrowserWindow& w = app.window;
  return app.side.open.has_value() && app.side.host_window == w.window_id && !w.page_fullscreen &&
         !w.window_fullscreen && !w.overview_open && !app.safe_mode;
}

// The panel's code is reached through hooks that may be unset; then there is nothing to lay out,
// and side_panel_state() reports a JSON null.
void layout_side_panel(AppState& app) {
  if (auto layout = side_panel_hooks().layout) layout(app);
}

core::json::Value side_panel_state(const AppState& app) {
  auto state = side_panel_hooks().state;
  return state ? state(app) : core::json::Value(nullptr);
}

}  // namespace talvo_browser::win::app
