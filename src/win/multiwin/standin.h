#pragma once
// Window operations of the chrome, in the least form one window needs.

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::multiwin {
// Clears `close_requested`; with one window it raises `quit` (further windows are not made yet).
void close_current_window(app::AppState& app);
}  // namespace talvo_browser::win::multiwin

