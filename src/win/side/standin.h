#pragma once
// The side panel's and the split view's pointer handling and layout, in the least form one
// window with one tab view needs.

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::side {
void resize_drag(app::AppState& app, double x, double y);
void end_resize(app::AppState& app);
void resize_drop(app::AppState& app, bool pressed);
void layout_panel(app::AppState& app);
}  // namespace talvo_browser::win::side

namespace talvo_browser::win::split {
void divider_move(app::AppState& app, double x, double y);
void divider_down(app::AppState& app);
void divider_up(app::AppState& app, bool pressed);
// The active tab's view, when it has one, fills the content rectangle.
void layout(app::AppState& app);
}  // namespace talvo_browser::win::split
