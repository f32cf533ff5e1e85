/*
 * Turns the time passed since the last tick into whole seconds and charges them to the limited
 * sites in use. tick measures the time, count decides whether it counts at all, and candidates
 * picks the sites. Both helpers read app.window, so they run inside tick's CurrentWindow guard.
 * The remainder, the last shown minutes and the record live in app.usage between ticks.
 */
#include "win/limits/tick.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/log/log.h"
#include "win/app/popups/dismiss.h"
#include "win/state/state.h"
#include "win/limits/limits.h"
#include "win/limits/usage.h"
#include "win/multiwin/multiwin.h"
#include "win/sys/sys.h"

namespace talvo_browser::win::limits {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kTarget = "talvo_browser::win::limits";
// Caps what one step can charge: after an hour without a tick, 5 seconds are counted, not 3600.
constexpr std::uint64_t kMaxStepMs = 5000;
constexpr std::uint64_t kIdleSeconds = 60;

struct Candidate {
  core::settings::TimeLimit limit;
  bool audible = false;
};

std::vector<Candidate> candidates(const app::AppState& app) {
  std::vector<Candidate> out;
  const app::BrowserWindow& w = app.window;
  if (w.overview_open) return out;
  if (const auto& active = w.tabs.active()) {
    if (const core::tabs::Tab* tab = w.tabs.find(*active)) {
      if (auto limit = limit_for_page(app, tab->url)) out.push_back({std::move(*limit), tab->audible});
    }
  }
  const bool panel_here = app.side.open && app.side.host_window == w.window_id;
  if (panel_here && !w.page_fullscreen && !w.window_fullscreen && !app.safe_mode) {
    if (auto app_view = app.side.apps.find(*app.side.open); app_view != app.side.apps.end()) {
      if (auto limit = limit_for_page(app, app_view->second.url)) {
        // Tab and panel can fall under one entry, as m.youtube.com and youtube.com do. Merging
        // them keeps the seconds from being added twice, and sound from either keeps the site
        // counting while the user is idle.
        auto same = std::ranges::find_if(out, [&](const Candidate& c) { return c.limit.host == limit->host; });
        if (same != out.end()) {
          same->audible = same->audible || app_view->second.audible;
        } else {
          out.push_back({std::move(*limit), app_view->second.audible});
        }
      }
    }
  }
  return out;
}

// An early return drops the seconds, since tick has already moved accounted_at and the carry on.
void count(app::AppState& app, std::uint64_t seconds) {
  const app::BrowserWindow& w = app.window;
  if (w.main_window && w.main_window->minimized()) return;
  if (app::foreground_is_app(app) != 1) return;
  std::vector<Candidate> sites = candidates(app);
  if (sites.empty()) return;
  const std::uint64_t idle = sys::idle_seconds(app.services->desktop);
  const std::string day = today(app);
  app::UsageTracker& u = app.usage;
  for (const Candidate& site : sites) {
    if (idle >= kIdleSeconds && !site.audible) continue;
    const UsageToday before = u.usage.used_today(day, site.limit);
    // A skipped site is not Over, so its seconds go on being recorded.
    if (before.status == LimitStatus::Over) continue;
    u.usage.add_seconds(day, site.limit.host, seconds);
    u.dirty = true;
    const UsageToday after = u.usage.used_today(day, site.limit);
    const std::uint64_t remaining = after.allowed > after.used ? after.allowed - after.used : 0;
    // Rounded up: 61 seconds give 2, 60 give 1, 0 gives 0. The shell is marked for redraw only
    // when this number changes.
    const auto minutes = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining / 60 + (remaining % 60 != 0), UINT32_MAX));
    auto shown = u.minutes_left.find(site.limit.host);
    if (shown == u.minutes_left.end() || shown->second != minutes) {
      u.minutes_left[site.limit.host] = minutes;
      app.window.ui_dirty = true;
    }
    if (after.status != before.status) {
      core::log::info(kTarget, "giới hạn thời gian: {} ({} / {} giây)", limit_state_name(after.status), after.used,
                      after.allowed);
      check(app, site.limit.host, after.status == LimitStatus::Over);
    }
  }
}

}  // namespace

void tick(app::AppState& app) {
  app::UsageTracker& u = app.usage;
  const app::Instant now = app.clock.monotonic();
  if (now < u.accounted_at || now - u.accounted_at < 1s) return;
  const auto elapsed =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - u.accounted_at).count());
  // Moved on even with the limits off, so that switching them on does not charge earlier time.
  u.accounted_at = now;
  if (!app.settings.time_limits_on || app.settings.time_limits.empty()) return;
  // The cap comes before the carry: 1300 ms with 800 carried make 2 seconds and leave 100.
  const std::uint64_t ms = std::min(elapsed, kMaxStepMs) + u.carry_ms;
  u.carry_ms = ms % 1000;
  const std::uint64_t seconds = ms / 1000;

  if (app.services != nullptr) {
    if (const multiwin::CurrentWindow focused(app, multiwin::last_focused_window(app)); focused) count(app, seconds);
  }
  save_usage(app, false);
}

}  // namespace talvo_browser::win::limits
