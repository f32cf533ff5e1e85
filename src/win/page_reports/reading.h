#pragma once
// The reading view and the element zapper, started from the chrome in the active tab.

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::content {

// Opens the reading view of the current window's active web page in the look the settings
// keep, or closes it when the tab is in it.
void toggle_reader(app::AppState& app);
// Starts the element zapper in the current window's active web page.
void zap_start(app::AppState& app);

}  // namespace talvo_browser::win::content
