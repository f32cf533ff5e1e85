#pragma once
// The application core's side of the site-icon store: the icons pages report, and the
// start-up conversion of the older layout's plain files.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// Stores the icon a page of a non-private tab reported for its host.
void store_site_icon(AppState& app, std::string_view host, std::span<const std::uint8_t> png);

// The favicon the image server hands out for a view, tab or side app; an empty one takes the
// view's away.
void set_view_favicon(AppState& app, std::uint64_t view, std::vector<std::uint8_t> bytes);

// Start-up thread body: converts the older layout's icon files in the folder, logging how
// many.
void migrate_icons_thread(const std::filesystem::path& folder);

// Starts that thread.
void start_icon_migration(AppState& app);

}  // namespace talvo_browser::win::app
