#pragma once
// Window operations of the chrome, in the least form one window needs.

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::multiwin {
// Clears `close_requested`; with one window it raises `quit` (further windows are not made yet).
void close_current_window(app::AppState& app);
}  // namespace talvo_browser::win::multiwin

namespace talvo_browser::win::tasks {
// Gives the watchdog the main window to watch (no page processes yet).
void publish_watchdog_target(app::AppState& app);
}  // namespace talvo_browser::win::tasks
