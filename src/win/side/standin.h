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
// The closing window hosted the panel: the window now current takes it over, with no app open.
void hand_over_panel(app::AppState& app, std::uint32_t closing);
}  // namespace talvo_browser::win::side

