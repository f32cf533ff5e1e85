#pragma once
// The clockwork of the application core: everything that happens later or every so often,
// run once per event-loop iteration when its events are done.

#include <cstdint>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/privacy.h"

namespace talvo_browser::win::content {
struct RequestTimeWindow;
}  // namespace talvo_browser::win::content

namespace talvo_browser::win::app {

struct AppState;

// The application-wide duties, then one pass over every window (a window's timed duties only
// once its wake-up time has come), then the end of a tab drag. Leaves in each window's
// `wake_at` the next moment it needs the tick.
void tick(AppState& app);

// Closes the request-filter time window once it has been open 5 s and returns the warning
// when the filter took at least a tenth of that time. The tick passes the UI thread's window.
std::optional<std::string> request_time_report(content::RequestTimeWindow& window, const core::Clock& clock);

// A page's running count against the count the tab took over last: what the totals gain. A
// count below the last one started again with a new page, so all of it is new.
std::uint64_t count_increase(std::uint32_t now, std::uint32_t before);

// Adds the increases to the counters, starting a new day first when `day` differs.
void add_counts(core::privacy::PrivacyStats& stats, std::uint64_t day, std::uint64_t blocked, std::uint64_t cookies,
                std::uint64_t upgrades);

}  // namespace talvo_browser::win::app
