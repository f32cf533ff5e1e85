#pragma once
// The side panel: a column of pinned web apps at the right of one browser window's page
// area, a 44 px title bar above the shown app, shared by every window and shown in at most
// one of them. Everything here runs on the UI thread and works on the application state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "platform/geometry.h"
#include "win/state/window.h"

namespace talvo_browser::win::app {
struct AppState;
struct AppEvent;
}  // namespace talvo_browser::win::app

namespace talvo_browser::win::content {
struct ContentView;
}

namespace talvo_browser::win::side {

inline constexpr std::string_view kLogTarget = "talvo_browser::win::side";
inline constexpr std::string_view kSidePanelUrl = "talvo://localhost/sidepanel";
inline constexpr std::string_view kSidebarSettingsUrl = "talvo://settings#sidebar";
inline constexpr double kTitleBarHeight = 44;
inline constexpr std::uint32_t kDefaultWidth = 380;

// ---- Geometry, in logical pixels of the panel window (pure).

// The panel's width (app::side_panel_width) and whether it shows (app::side_panel_shown) are
// the window layout's, which keeps room for it.

struct PanelRects {
  platform::LogicalRect title_bar;
  platform::LogicalRect app_view;
  double left = 0;   // X, the panel's left edge
  double width = 0;  // P
};
PanelRects panel_rects(platform::LogicalSize client, const app::Insets& insets, std::uint32_t setting);

// The strip the pointer drags the panel's edge by: from 7 px left of the panel to its first
// column, from the title bar's top to the app view's bottom.
bool in_edge_zone(const PanelRects& rects, double x, double y);

// The "width" button's cycle: 380, 460, 560, then 380 again.
std::uint32_t next_preset_width(std::uint32_t current);

// The width a requested value becomes in a window that wide: rounded, at least 320, at most
// min(720, max(320, W - 360)); none for a value that is not finite.
std::optional<std::uint32_t> clamp_width(double value, double client_width);

// ---- The panel.

// The sidePanel command's actions but "ready", "resize" and "resizeTo".
void toggle_panel(app::AppState& app, std::string_view action, const std::optional<std::string>& app_id = {});
// Opens the panel in the current window on that app (empty: the last one, else the first).
void open_panel(app::AppState& app, std::string_view app_id);
void close_panel(app::AppState& app);
// Makes the app's view unless it has one; false when the app is not listed or the view
// cannot be made.
bool open_app(app::AppState& app, std::string_view app_id);
void unload_app(app::AppState& app, std::string_view app_id);
// Places the title bar and the open app's view, hides the rest (panel window only).
void layout_panel(app::AppState& app);
void set_width(app::AppState& app, double value, bool done);
// The "ready" of the title bar's page.
void title_bar_ready(app::AppState& app);

// The panel window's pointer over its own client area (the gap), physical pixels.
void resize_drag(app::AppState& app, double x, double y);
void resize_drop(app::AppState& app, bool pressed);
void end_resize(app::AppState& app);

// Brings the title bar and the app views into the current window when the panel is elsewhere.
void move_title_bar(app::AppState& app);
// The panel's window is closing and another is current: the title bar and the app views
// move into it (one that cannot move is unloaded).
void hand_over_panel(app::AppState& app, std::uint32_t closing);
// After the app list changed: views of apps no longer listed go.
void sync_app_views(app::AppState& app);
// Once, a few seconds after start: with sideAutoload, every app starts loading, hidden.
void autoload(app::AppState& app);

// A new foreground tab with the address, in the current window: for the app views' links and
// the title bar's pop-out that is the panel window, which the loop made current for their event.
void open_link_as_tab(app::AppState& app, std::string_view url);

// The app views' events (ids from 2^48); true when the event is consumed here.
bool on_panel_event(app::AppState& app, app::AppEvent& event);

// The live web view of a side app's view id, or null.
platform::WebView* app_web_view(app::AppState& app, std::uint64_t view);

// {open, here, width, reserve, apps, unread, dot, button, accent, motion}: the shell
// state's "side"; the title bar gets it with "type": "side".
core::json::Value side_state_json(const app::AppState& app);
// To the title bar, when its page is ready and the text differs from the last sent.
void push_side_state(app::AppState& app);

// The open app's view while it holds the keyboard focus in the current window.
content::ContentView* focused_app_view(app::AppState& app);

}  // namespace talvo_browser::win::side
