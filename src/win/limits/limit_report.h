#pragma once
// Whether a daily time limit applies to a page address, and how far today's use has gone.

#include <optional>
#include <string_view>

#include "win/state/fwd.h"
#include "win/limits/usage.h"

namespace talvo_browser::win::app {

// Today's status of the address's site; none with limits off or none set, for an address that
// is not http(s) or has no host, or a site without a limit.
std::optional<limits::UsageToday> limit_status_for_url(const AppState& app, std::string_view url);

}  // namespace talvo_browser::win::app
