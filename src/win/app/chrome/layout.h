#pragma once
// Folder app/chrome/: the browser window's own views and windows: layout, chrome windows,
// further windows and how a window starts out, theme, the shell's state and navigation, the
// delivery of messages to pages, the overview and the mini player.
// Like the rest of app/, operations that features and commands call: below the command
// dispatcher and the wiring, it includes neither, nor any feature above it.
//
// Where the current window's web views go: the client size in logical pixels, the content
// area, the floating chrome over its top, and full screen of the window or of a page.

#include <cstdint>
#include <optional>

#include "core/json/value.h"
#include "core/settings/settings.h"
#include "platform/geometry.h"
#include "platform/window.h"
#include "win/state/fwd.h"
#include "win/state/window.h"

namespace talvo_browser::win::app {

// Half away from zero, saturated to the type's range; not-a-number gives 0.
std::int32_t round_to_i32(double value);
std::uint32_t round_to_u32(double value);

// What the content rectangle and the chrome inset depend on, apart from the state.
struct LayoutInputs {
  platform::LogicalSize client;  // logical pixels
  double scale = 1.0;
  Insets insets;
  std::optional<std::uint32_t> side_panel_width;  // the panel is open in this window
  bool float_window = false;
  core::settings::TabLayout layout = core::settings::TabLayout::Horizontal;
  bool fullscreen = false;  // the window's own or a page's
  // No glass backdrop shows through the floating chrome: a page under it would be hidden, so
  // the page starts below it instead.
  bool chrome_opaque = false;
};

platform::LogicalRect content_rect_of(const LayoutInputs& in);
std::uint32_t chrome_inset_of(const LayoutInputs& in);
// Non-finite values become 0, so no NaN or infinity ever reaches a rectangle.
Insets finite_insets(Insets insets);

// A backdrop was applied to the window, so what lies under the floating chrome shows through.
bool glass_shows_through(std::uint8_t glass_applied);

platform::LogicalSize client_size(const AppState& app);
LayoutInputs layout_inputs(const AppState& app);
platform::LogicalRect content_rect(const AppState& app);
std::uint32_t float_chrome_height(const AppState& app);

// The shell view's rectangle: the client area, cut to what the floating window shows while
// the shell lives in it.
platform::LogicalRect shell_bounds(const AppState& app);
// The same once the shell lives in the floating window with this top inset.
platform::LogicalRect float_shell_bounds(const AppState& app, double top_inset);
void place_float_chrome(AppState& app);
void sync_float_chrome(AppState& app);
void relayout(AppState& app);
// Places the current window's content views: the shown split pair's panes, else the active tab
// over the whole content area. Every other visible view is hidden but `keep` and those whose
// hiding waits for a last picture. `force` moves and shows views that are already visible too.
void place_tab_views(AppState& app, std::optional<std::uint64_t> keep = std::nullopt, bool force = false);
Result<void> send_to_bottom(platform::WebView& view);

void on_page_fullscreen(AppState& app, std::uint64_t tab, bool entering);
void toggle_fullscreen(AppState& app);

// ---- The side panel, as the window's layout sees it. The panel is a feature above app/: the
// layout keeps only the room it takes, and reaches its views through hooks the wiring lists
// (wiring/start/side_panel_hooks.cpp).

inline constexpr double kSidePanelGap = 6;  // between page and panel; no view covers it
// The panel leaves the page 360 px but is never narrower than 280 px.
double side_panel_width(double client_width, std::uint32_t setting);
// Shown in the current window: an app is open, this is the panel window, neither the page nor
// the window is full screen, the overview is closed and the program is not in safe mode.
bool side_panel_shown(const AppState& app);

struct SidePanelHooks {
  // Places the title bar and the open app's view, hides the rest (panel window only).
  void (*layout)(AppState&) = nullptr;
  // The shell state's "side".
  core::json::Value (*state)(const AppState&) = nullptr;
};
// The one set, defined by the wiring.
const SidePanelHooks& side_panel_hooks();
void layout_side_panel(AppState& app);
core::json::Value side_panel_state(const AppState& app);

bool is_dark(core::settings::Theme theme, const platform::Window& main_window);
platform::Colour page_background(core::settings::Theme theme, const platform::Window& main_window);

}  // namespace talvo_browser::win::app
