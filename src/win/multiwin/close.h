#pragma once
// Closing the current window: its tabs are remembered, its quick views close with it, pages
// still downloading are kept in another window, and the last normal window quits instead.

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::multiwin {

void close_current_window(app::AppState& app);

}  // namespace talvo_browser::win::multiwin
