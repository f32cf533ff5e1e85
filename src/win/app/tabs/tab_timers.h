#pragma once
// The timed duties of a window's content views: pictures taken a little after a tab is shown
// (and again every few seconds while it plays, for the ambient chrome), the previously shown
// view hidden a moment after a switch, and tabs idle too long put to sleep.

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "core/tabs/tab.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

inline constexpr auto kCaptureSpacing = std::chrono::milliseconds(330);
inline constexpr auto kAmbientRefresh = std::chrono::seconds(3);
inline constexpr auto kSleepScanEvery = std::chrono::seconds(60);

// A capture of the tab `delay` from now, no sooner than 330 ms after its last one; of two
// schedules the earlier wins.
void schedule_tab_timer(AppState& app, std::uint64_t tab, std::chrono::nanoseconds delay);

// The tab leaves the window: its due captures and hides and the time of its last capture go.
void forget_tab_timers(BrowserWindow& w, std::uint64_t tab);

// Whether the current window takes pictures at all now.
bool capture_allowed(const AppState& app);

// The tick's steps for the current window: due captures then the ambient refresh; due view
// hides; the sleeping pass (once a minute).
void run_due_captures(AppState& app);
void run_due_hides(AppState& app);
void sleep_idle_tabs(AppState& app);

// The tabs, in the order given, that may sleep: not active, not sleeping, silent, not pinned,
// and idle for more than limit_ms.
std::vector<std::uint64_t> sleep_candidates(std::span<const core::tabs::Tab> tabs, std::optional<std::uint64_t> active,
                                            std::uint64_t limit_ms, std::uint64_t now_ms);

// Drops the tab's view; the tab stays in the strip and loads again when shown.
void sleep_tab(AppState& app, std::uint64_t tab);

}  // namespace talvo_browser::win::app
