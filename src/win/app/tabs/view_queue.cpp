#include "win/app/tabs/view_queue.h"

#include <algorithm>

#include "win/app/tabs/content_views.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

// One more background view now: fewer than kLoadsAtOnce of those built before are still on
// their first load, and the turn's share is not spent.
bool may_build(BrowserWindow& w, Instant now) {
  const std::size_t loading = w.view_queue.settle(now, kFirstLoadLimit, [&](std::uint64_t tab) {
    auto view = w.views.find(tab);
    return view == w.views.end() || !view->second.state || view->second.state->loaded_once;
  });
  return loading < kLoadsAtOnce && w.view_queue.take_share(now, kViewsPerTurn, kViewQueueStep);
}

void build(AppState& app, std::uint64_t tab, Instant now) {
  // A view that fails leaves the tab in the strip without one; it gets one when it is shown.
  if (create_tab_view(app, tab)) app.window.view_queue.note_built(tab, now);
}

void come_back(AppState& app, Instant now) {
  BrowserWindow& w = app.window;
  if (!w.view_queue.empty()) w.wake_at = std::min(w.wake_at, now + kViewQueueStep);
}

}  // namespace

void give_background_view(AppState& app, std::uint64_t tab) {
  BrowserWindow& w = app.window;
  const Instant now = app.clock.monotonic();
  if (w.view_queue.empty() && may_build(w, now)) {
    build(app, tab, now);
    return;
  }
  w.view_queue.push(tab);
  come_back(app, now);
}

void build_queued_views(AppState& app) {
  BrowserWindow& w = app.window;
  if (w.view_queue.empty()) return;
  const Instant now = app.clock.monotonic();
  while (!w.view_queue.empty() && may_build(w, now)) {
    const auto next = w.view_queue.take_next(w.tabs);
    if (!next) break;
    build(app, *next, now);
  }
  come_back(app, now);
}

}  // namespace talvo_browser::win::app
