#pragma once
// Closing the current window: its tabs are remembered, its quick views close with it, pages
// still downloading are kept in another window, and the last normal window quits instead.

#include <cstdint>

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::multiwin {

void close_current_window(app::AppState& app);

// Closes the window, current or parked; the window current before stays current (when it was
// not the one closed).
void close_window(app::AppState& app, std::uint32_t id);

}  // namespace talvo_browser::win::multiwin
