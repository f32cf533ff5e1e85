#pragma once
// The tab overview: the shell lays the window's tabs out as cards while the pages are hidden.
// Entering takes a fresh picture of the active tab first and tells the shell "overviewReady"
// when it is in, or at the latest 450 ms later.

#include <cstdint>
#include <optional>

#include "win/state/fwd.h"

namespace talvo_browser::win::app {

inline constexpr auto kOverviewWait = std::chrono::milliseconds(450);

void enter_overview(AppState& app);
// Shows the chosen tab (else the active one) again.
void leave_overview(AppState& app, std::optional<std::uint64_t> activate);
// Hides the pages, focuses the shell and sends "overviewReady" (the deadline is cleared
// whatever the state).
void overview_ready(AppState& app);

}  // namespace talvo_browser::win::app
