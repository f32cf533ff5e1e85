#pragma once
// The acting half of the task manager: what happens when a page hangs, answers again or
// loses its renderer, when the watchdog ended a page process, and the tasks page's two
// actions (ending a process, stopping a tab). Every change ends with a report to the pages.

#include <cstdint>
#include <optional>

#include "win/state/fwd.h"

namespace talvo_browser::win::tasks {

// Ends a page renderer; the tabs it served are marked as stopped here, the asking one with
// its reload wish. False when it could not be ended.
bool end_page_process(app::AppState& app, std::uint32_t pid, std::optional<std::uint64_t> asking_tab,
                      std::optional<bool> reload);
// The tasks page's "end process": only a page renderer of a measurement younger than 15 s.
void end_process(app::AppState& app, std::uint32_t pid);
// The tasks page's "stop": at once with fresh data, else once an answer arrives (or ~2 s).
void stop_tab(app::AppState& app, std::uint64_t tab, bool reload);
// Ends the tab's renderer when it is known, else closes the tab's page and lets it sleep.
void stop_tab_now(app::AppState& app, std::uint64_t tab, bool reload);
// The pending stops, each in its tab's window: every one with `all`, else those more than
// 2 s old.
void run_pending_stops(app::AppState& app, bool all);
// The tick's part: pending stops more than 2 s old, and the watchdog's targets.
void on_tick(app::AppState& app);

void on_process_failed(app::AppState& app, std::uint64_t tab);
void on_unresponsive(app::AppState& app, std::uint64_t tab);
void on_responsive(app::AppState& app, std::uint64_t tab);
void watchdog_stopped_page(app::AppState& app, std::uint32_t pid);

// A hung tab that closes: its renderer is ended when it served this tab alone (fresh data, a page
// renderer), then the tab is forgotten.
void end_closed_tab_renderer(app::AppState& app, std::uint64_t tab);
// Drops the tab from every map of the task manager.
void forget_tab(app::AppState& app, std::uint64_t tab);

}  // namespace talvo_browser::win::tasks
