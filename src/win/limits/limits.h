#pragma once
// The daily time limits as the settings switch them.

#include <string_view>

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::limits {

// Brings the limit state of the open tabs in line with the settings (an empty host: all).
void apply_settings(app::AppState& app, std::string_view host);

}  // namespace talvo_browser::win::limits
