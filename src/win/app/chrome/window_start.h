#pragma once
// How a browser window starts out: where a stored position may put it, and its insets until
// the shell reports its own; start-up and further windows alike go by them.

#include <optional>
#include <span>

#include "core/settings/settings.h"
#include "platform/window.h"
#include "win/state/window.h"

namespace talvo_browser::win::app {

// Whether a stored outer position lies on a monitor: within 50 pixels of its left and top
// edges and at least 100 pixels in from its right and bottom edges.
bool position_fits_monitor(std::span<const platform::ScreenInfo> screens, std::int32_t x, std::int32_t y);

// The insets until the shell reports its own, by tab layout.
Insets start_insets(const core::settings::Settings& settings);

}  // namespace talvo_browser::win::app
