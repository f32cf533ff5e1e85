#pragma once
// The split view's pointer handling and layout, in the least form one window with one tab
// view needs; the side panel's own are in panel.h.

#include <cstdint>
#include <string_view>

#include "win/side/panel.h"

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::content {
struct ContentView;
}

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
