#pragma once
// The privacy commands of one site.

#include <cstdint>
#include <string_view>

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::commands {

// Switches the shield off for the site (its host without "www.") or back on, and reloads its
// pages.
void toggle_shield(app::AppState& app, std::string_view host);
// Deletes the cookies of the site the tab shows.
void clear_site_data(app::AppState& app, std::uint64_t tab);
// Loads the tab's failed upgrade over plain http and upgrades that host no more.
void http_fallback(app::AppState& app, std::uint64_t tab);

}  // namespace talvo_browser::win::commands
