#pragma once
// Content views for tabs opened in the background, built a few at a time. Building a view
// holds the UI thread for milliseconds, and the engine's work for its first load, on the same
// thread, for much more: opening hundreds at once, in one handling or in a burst of commands,
// used to keep the window from answering for seconds. So at most kViewsPerTurn views are built
// in each kViewQueueStep, and none while kLoadsAtOnce of those built before are still on their
// first load; the loop comes back for the rest after the toolkit's input, painting and the
// pages' loads. A tab shown first gets its view then (the queue lets it go); a tab that closes
// or leaves the window leaves the queue through its hooks.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "win/state/fwd.h"

namespace talvo_browser::win::app {

inline constexpr std::size_t kViewsPerTurn = 2;
inline constexpr auto kViewQueueStep = std::chrono::milliseconds(16);  // one frame
inline constexpr std::size_t kLoadsAtOnce = 4;
// A first load that takes longer (a slow site) no longer holds the next views back.
inline constexpr auto kFirstLoadLimit = std::chrono::seconds(3);

// The view of a tab just opened in the background of the current window: built now when
// nothing waits before it and the limits allow, else queued.
void give_background_view(AppState& app, std::uint64_t tab);

// The tick's step for the current window: builds queued views while the limits allow and,
// while tabs still wait, wakes the window again one step later.
void build_queued_views(AppState& app);

}  // namespace talvo_browser::win::app
