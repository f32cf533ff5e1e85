#pragma once
// The side panel's and the split view's pointer handling and layout, in the least form one
// window with one tab view needs.

#include <cstdint>
#include <string_view>

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::content {
struct ContentView;
}

namespace talvo_browser::win::side {
void resize_drag(app::AppState& app, double x, double y);
void end_resize(app::AppState& app);
void resize_drop(app::AppState& app, bool pressed);
void layout_panel(app::AppState& app);
// Opens or closes the panel; no side app is shown yet, so nothing happens.
void toggle_panel(app::AppState& app, std::string_view action);
// The side app's web view when it is shown in the current window and holds the focus; side
// apps have no web views yet, so none.
content::ContentView* focused_app_view(app::AppState& app);
// The title bar and the apps' views that the start-up autoload brings in; the panel keeps no
// views yet, so nothing happens.
void move_title_bar(app::AppState& app);
void open_app(app::AppState& app, std::string_view app_id);
}  // namespace talvo_browser::win::side

namespace talvo_browser::win::split {
void divider_move(app::AppState& app, double x, double y);
void divider_down(app::AppState& app);
void divider_up(app::AppState& app, bool pressed);
// The active tab's view, when it has one, fills the content rectangle.
void layout(app::AppState& app);
// Starts a split with a new tab; the split view is not built, so nothing happens.
void drag_command(app::AppState& app);
}  // namespace talvo_browser::win::split

namespace talvo_browser::win::spaces {
// Shows the profile's space; spaces are not built, so nothing happens.
void go_to_space(app::AppState& app, std::string_view profile, std::uint32_t space);
}  // namespace talvo_browser::win::spaces
