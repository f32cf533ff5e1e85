/*
 * Keeps the current window's per-tab deadlines for pictures and hiding, and puts idle tabs to
 * sleep. Scheduling files a due time under the tab's id and pulls the window's wake_at forward;
 * the run_due functions take out what is due and check again whether the work still applies.
 * Sleeping closes the view but keeps the tab and its address.
 */
#include "win/app/tabs/tab_timers.h"

#include <algorithm>
#include <iterator>

#include "core/downloads/list.h"
#include "win/state/split_view.h"
#include "win/app/tabs/thumbnails.h"
#include "win/app/tabs/tab_life.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::app {
namespace {

bool ambient_allowed(const AppState& app) {
  const BrowserWindow& w = app.window;
  // Only floating chrome in the horizontal layout rules the ambient colour out; a floating window
  // with another layout still allows it.
  const bool chrome_floats = w.float_window && app.settings.tab_layout == core::settings::TabLayout::Horizontal;
  return app.settings.ambient_chrome && !chrome_floats && app.settings.thumbnails && !app.safe_mode;
}

// The entries due at `now`, taken out of the map, in the map's order.
std::vector<std::uint64_t> take_due(std::unordered_map<std::uint64_t, Instant>& pending, Instant now) {
  // Due ids leave the map before the caller acts on them, so work that schedules a tab again
  // cannot disturb this walk.
  std::vector<std::uint64_t> due;
  for (auto it = pending.begin(); it != pending.end();) {
    if (it->second <= now) {
      due.push_back(it->first);
      it = pending.erase(it);
    } else {
      ++it;
    }
  }
  return due;
}

// The running download keeps its page: the engine ties the transfer to its view.
bool downloading(const AppState& app, std::uint64_t tab) {
  return std::ranges::any_of(app.downloads.records(),
                             [&](const core::downloads::Download& d) { return d.tab_id == tab && d.active(); });
}

// A sign-in window talks to its opener's page; dropping that page fails the sign-in.
bool signing_in(const AppState& app, std::uint64_t tab) {
  return std::ranges::any_of(app.sign_in_windows, [&](const SignInWindowRecord& s) { return s.tab == tab; });
}

}  // namespace

void schedule_tab_timer(AppState& app, std::uint64_t tab, std::chrono::nanoseconds delay) {
  BrowserWindow& w = app.window;
  Instant due = app.clock.monotonic() + std::chrono::duration_cast<core::Monotonic::duration>(delay);
  if (auto last = w.last_captures.find(tab); last != w.last_captures.end())
    due = std::max(due, last->second + kCaptureSpacing);
  // One entry per tab, and the earlier time wins: with 12 s pending, a request for 15 s leaves 12
  // s. Repeated requests therefore cannot keep pushing a picture back.
  auto [it, added] = w.pending_captures.try_emplace(tab, due);
  if (!added) it->second = std::min(it->second, due);
  w.wake_at = std::min(w.wake_at, it->second);
}

// Either use is enough, tab previews or ambient chrome. Safe mode turns both off, and an open
// overview stops pictures whatever the settings say.
bool capture_allowed(const AppState& app) {
  if (app.window.overview_open) return false;
  return (app.settings.tab_previews && !app.safe_mode) || ambient_allowed(app);
}

void run_due_captures(AppState& app) {
  BrowserWindow& w = app.window;
  const Instant now = app.clock.monotonic();
  const std::optional<std::uint64_t> active = w.tabs.active();
  for (std::uint64_t tab : take_due(w.pending_captures, now)) {
    // An entry that fails this check is dropped, not postponed; it has already left the map.
    if (tab == active && capture_allowed(app)) capture_tab_thumbnail(app, tab);
  }
  if (!active || !ambient_allowed(app) || w.overview_open) return;
  const core::tabs::Tab* t = w.tabs.find(*active);
  if (t == nullptr || !t->audible || t->sleeping) return;
  // A tab with no recorded picture goes straight on; otherwise the last one must be older than
  // kAmbientRefresh.
  if (auto last = w.last_captures.find(*active);
      last != w.last_captures.end() && now - last->second <= kAmbientRefresh) {
    return;
  }
  // Files the refresh as due now for a later pass to take; an entry already waiting is left alone.
  if (w.pending_captures.try_emplace(*active, now).second) w.wake_at = std::min(w.wake_at, now);
}

void run_due_hides(AppState& app) {
  BrowserWindow& w = app.window;
  for (std::uint64_t tab : take_due(w.pending_hides, app.clock.monotonic())) {
    // The tab may have come back into view since the hide was scheduled, in which case it stays
    // shown.
    if (w.tabs.active() == tab || split::focus_check(app, tab)) continue;
    if (auto view = w.views.find(tab); view != w.views.end()) content::hide_view(view->second);
  }
}

void sleep_idle_tabs(AppState& app) {
  BrowserWindow& w = app.window;
  const Instant now = app.clock.monotonic();
  if (!app.settings.sleeping_tabs || now - w.sleep_scan_at <= kSleepScanEvery) return;
  w.sleep_scan_at = now;
  // Widened to 64 bits before multiplying; 30 minutes give 1800000 ms.
  const std::uint64_t limit_ms = std::uint64_t{app.settings.sleep_after_minutes} * 60000;
  const std::uint64_t now_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(app.clock.now_ms(), 0));
  for (std::uint64_t tab : sleep_candidates(w.tabs.tabs(), w.tabs.active(), limit_ms, now_ms)) {
    if (w.views.contains(tab)) sleep_tab(app, tab);
  }
}

std::vector<std::uint64_t> sleep_candidates(std::span<const core::tabs::Tab> tabs, std::optional<std::uint64_t> active,
                                            std::uint64_t limit_ms, std::uint64_t now_ms) {
  std::vector<std::uint64_t> out;
  for (const core::tabs::Tab& t : tabs) {
    if (t.id == active || t.sleeping || t.audible || t.pinned) continue;
    // A last_active ahead of the clock counts as no idle time, where the unsigned subtraction
    // would wrap to a huge one. With a limit of 300000, an idle time of exactly 300000 stays awake
    // and 300001 sleeps.
    const std::uint64_t idle = now_ms > t.last_active ? now_ms - t.last_active : 0;
    if (idle > limit_ms) out.push_back(t.id);
  }
  return out;
}

void sleep_tab(AppState& app, std::uint64_t tab) {
  BrowserWindow& w = app.window;
  if (w.tabs.active() == tab || split::focus_check(app, tab) || downloading(app, tab) || signing_in(app, tab))
    return;
  auto found = w.views.find(tab);
  if (found == w.views.end()) return;
  content::ContentView view = std::move(found->second);
  w.views.erase(found);
  // Read while the page still exists; closing the view below loses it.
  const std::string address = view.web ? view.web->url() : std::string();
  view = {};  // closes the page and frees its renderer
  w.tabs.update_tab(tab, [&](core::tabs::Tab& t) {
    // An empty or blank address keeps the stored one, so waking the tab has a page to load.
    if (!address.empty() && address != "about:blank") t.url = address;
    t.sleeping = true;
    t.audible = false;
    t.loading = false;
  });
  w.pending_captures.erase(tab);
  w.pending_hides.erase(tab);
  // Runs once the view is gone and the tab is marked asleep, so hooks see the finished state.
  run_sleep_hooks(app, tab);
  w.ui_dirty = true;
}

// Also drops the last capture time, which sleep_tab leaves in place so that picture spacing still
// holds after waking.
void forget_tab_timers(BrowserWindow& w, std::uint64_t tab) {
  w.pending_captures.erase(tab);
  w.pending_hides.erase(tab);
  w.last_captures.erase(tab);
}

}  // namespace talvo_browser::win::app
