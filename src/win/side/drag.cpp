// The panel's width: set by its page, by the "width" button, and by dragging the 6 px gap
// between page and panel in the window's own client area.

#include <chrono>
#include <cmath>

#include "win/app/chrome/layout.h"
#include "win/app/popups/popup.h"
#include "win/state/state.h"
#include "win/app/chrome/messages.h"
#include "win/side/panel.h"

namespace talvo_browser::win::side {
namespace {

using namespace std::chrono_literals;

// A second press 449 ms after the first resets the width; one at 450 ms starts a new drag.
constexpr auto kDoublePress = 450ms;

// Used as a divisor for mouse positions, so a missing window or a zero, negative or non-finite
// factor gives 1.
double window_scale(const app::AppState& app) {
  const double s = app.window.main_window ? app.window.main_window->scale_factor() : 1.0;
  return std::isfinite(s) && s > 0 ? s : 1.0;
}

PanelRects rects_now(const app::AppState& app) {
  return panel_rects(app::client_size(app), app.window.insets, app.settings.side_panel_width);
}

// Mouse moves call this again and again; the remembered state limits cursor changes to the moments
// the pointer crosses the edge.
void set_over_edge(app::AppState& app, bool over) {
  if (app.side.over_edge == over) return;
  app.side.over_edge = over;
  if (app.window.main_window) {
    app.window.main_window->set_cursor(over ? platform::Cursor::ResizeEastWest : platform::Cursor::Default);
  }
}

void store_settings(app::AppState& app) {
  app.settings_dirty = true;
  app::broadcast_settings(app);
}

}  // namespace

// A value that is not finite is ignored. With done the settings are stored even when the width
// stays the same; a drag passes false and stores once, on release.
void set_width(app::AppState& app, double value, bool done) {
  if (!app.side.open || app.side.host_window != app.window.window_id) return;
  std::optional<std::uint32_t> width = clamp_width(value, app::client_size(app).width);
  if (!width) return;
  if (*width != app.settings.side_panel_width) {
    app.settings.side_panel_width = *width;
    app::relayout(app);
    app.window.ui_dirty = true;
    push_side_state(app);
  }
  if (done) store_settings(app);
}

void resize_drag(app::AppState& app, double x, double y) {
  app::SidePanel& side = app.side;
  if (side.host_window != app.window.window_id) return;
  const double scale = window_scale(app);
  side.cursor_x = x / scale;
  side.cursor_y = y / scale;
  if (side.dragging) {
    // The panel sits on the right, so moving left widens it: pressed at x 1000 with width 400, a
    // cursor at 950 asks for 450. Measuring from the press keeps rounding and clamping from adding
    // up over many moves.
    set_width(app, side.drag_start_width + (side.drag_start_x - side.cursor_x), false);
    return;
  }
  if (app::side_panel_shown(app)) {
    set_over_edge(app, in_edge_zone(rects_now(app), side.cursor_x, side.cursor_y));
  } else {
    set_over_edge(app, false);
  }
}

// Handles press and release alike. It takes no position, so it relies on the cursor that
// resize_drag stored last.
void resize_drop(app::AppState& app, bool pressed) {
  app::SidePanel& side = app.side;
  if (!pressed) {
    if (!side.dragging) return;
    side.dragging = false;
    store_settings(app);
    return;
  }
  if (!app::side_panel_shown(app)) return;
  const PanelRects rects = rects_now(app);
  if (!in_edge_zone(rects, side.cursor_x, side.cursor_y)) return;
  app::hide_popup(app);
  const core::Instant now = app.clock.monotonic();
  if (side.last_press && (now < *side.last_press || now - *side.last_press < kDoublePress)) {
    // Forgetting the press makes a third quick one start a drag instead of resetting again.
    side.last_press.reset();
    set_width(app, kDefaultWidth, true);
    return;
  }
  side.last_press = now;
  side.dragging = true;
  side.drag_start_x = side.cursor_x;
  // The laid-out width, which may differ from the setting, is what the pointer has hold of.
  side.drag_start_width = rects.width;
}

void end_resize(app::AppState& app) {
  // The resize cursor stays while a drag is still going on.
  if (app.side.dragging || app.side.host_window != app.window.window_id) return;
  set_over_edge(app, false);
}

}  // namespace talvo_browser::win::side
