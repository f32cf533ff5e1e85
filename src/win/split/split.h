#pragma once
// Split view: two tabs of the current window side by side, the divider between them, the
// preview while a tab is dragged over the page, and the shell's split commands. The pair and
// its ratio live in the window's tab list; the preview and the divider in the window record;
// which pair is shown and where its panes lie are the state's (state/split_view.h), and the
// window's layout places the panes' views from there.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/tabs/tab_list.h"
#include "platform/geometry.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::split {

// The tab's pane while it is half of the shown pair, else the whole content area.
platform::LogicalRect pane_rect(const app::AppState& app, std::uint64_t tab);

// A page of the pair took the keyboard focus: its tab becomes the active one.
void activate_focused_pane(app::AppState& app, std::uint64_t tab);

void split_with(app::AppState& app, std::uint64_t tab);
void split_new_tab(app::AppState& app);
// The splitView shortcut: leaves a shown pair of the active tab, else splits with a new tab.
void toggle(app::AppState& app);
// The ratio from a pointer at window x (logical pixels); `done` marks the last step.
void set_ratio(app::AppState& app, double x, bool done);
void drag_preview(app::AppState& app, std::uint64_t dragged, std::optional<std::string_view> side);
void drop_tab(app::AppState& app, std::uint64_t tab);
// Opens a link beside the page of `tab`.
void split_link(app::AppState& app, std::uint64_t tab, std::string_view link);

// The native divider: points in logical pixels of the client area.
bool divider_hit(const app::AppState& app, double x, double y);
// Pointer events of the main window in physical pixels, as the window reports them.
void divider_move(app::AppState& app, double x, double y);
void on_cursor_left(app::AppState& app);
void on_mouse_button(app::AppState& app, bool pressed);

}  // namespace talvo_browser::win::split
