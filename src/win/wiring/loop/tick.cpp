/*
 * Runs the recurring work of the application core once per event-loop iteration. tick does the
 * application-wide duties, then makes the windows current one after another and gives each a
 * window_pass, whose helpers find that window in app.window. Inside a pass, the timed duties wait
 * for the window's wake_at, which next_wake sets again at their end; counters, interface state,
 * queued views and closing are handled on each tick. Many time marks belong to AppState, so
 * whichever window comes due first does such a duty for the whole application.
 */
#include "win/wiring/loop/tick.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/history/database.h"
#include "core/log/log.h"
#include "core/paths/store.h"
#include "core/runstate.h"
#include "core/settings/store.h"
#include "win/wiring/start/app.h"
#include "win/app/popups/dismiss.h"
#include "win/wiring/loop/loop.h"
#include "win/app/chrome/messages.h"
#include "win/app/chrome/overview.h"
#include "win/app/popups/popup.h"
#include "win/app/tabs/session.h"
#include "win/app/tabs/spare_view.h"
#include "win/app/windows/tab_drop.h"
#include "win/state/state.h"
#include "win/app/tabs/tab_timers.h"
#include "win/app/tabs/view_queue.h"
#include "win/app/chrome/ui_state.h"
#include "win/app/workers/workers.h"
#include "win/content/request_filter.h"
#include "win/downloads/poll.h"
#include "win/limits/tick.h"
#include "win/multiwin/multiwin.h"
#include "win/app/windows/close.h"
#include "win/side/panel.h"
#include "win/tasks/actions.h"
#include "win/tasks/sampling.h"
#include "win/limits/usage.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kUncleanResetAfter = 60s;
constexpr auto kHistoryFlushEvery = 20s;
constexpr auto kSaveEvery = 10s;
constexpr auto kSideAutoloadAfter = 4s;
constexpr auto kWatchdogStaleAfter = 90s;
constexpr auto kBusyWake = 120ms;
constexpr auto kIdleWake = 500ms;
constexpr auto kDownloadWake = 400ms;
constexpr std::int64_t kUpdateEveryMs = 21'600'000;
constexpr std::uint64_t kReportAfterMs = 5000;

// A slow duty is named in the log with how long it held the UI thread.
void log_if_busy(Clock::time_point started, std::string_view label) {
  warn_if_busy(std::chrono::duration_cast<core::Monotonic::duration>(Clock::now() - started), label);
}

// An unset deadline is not due; one that equals now is.
bool due(const std::optional<Instant>& deadline, Instant now) { return deadline && *deadline <= now; }

bool any_download_running(const AppState& app) {
  return std::ranges::any_of(app.downloads.records(), [](const core::downloads::Download& d) { return d.active(); });
}

// app.window is held apart from app.windows, so both are read and both are marked. One dirty
// window makes the others push their state too.
void spread_ui_dirty(AppState& app) {
  bool any = app.window.ui_dirty;
  for (const BrowserWindow& w : app.windows) any = any || w.ui_dirty;
  if (!any) return;
  app.window.ui_dirty = true;
  for (BrowserWindow& w : app.windows) w.ui_dirty = true;
}

// Until update_done is set, the stored time of the last check is ignored, so a run makes its first
// check whatever that time says. After that the stored age decides.
void check_update(AppState& app, Instant now) {
  if (app.update_running || app.update_not_before > now) return;
  if (app.update_done) {
    // A stored time ahead of the clock gives a negative age, which is clamped to 0 and so counts
    // as just checked. The limit of 21,600,000 ms is 6 hours.
    const std::int64_t since = std::max<std::int64_t>(
        std::max<std::int64_t>(app.clock.now_ms(), 0) - static_cast<std::int64_t>(app.settings.last_update_check), 0);
    if (since < kUpdateEveryMs) return;
  }
  start_update_check(app, false);
}

// Publishes the target again once the last measurement is over 90 s old, and then only if a
// candidate is set. Without a first measurement there is nothing to refresh.
void refresh_watchdog(AppState& app, Instant now) {
  const auto& info = app.tasks.last_process_info;
  if (!info || now - *info <= kWatchdogStaleAfter) return;
  const watchdog::WatchdogState& w = *app.watchdog;
  if (w.candidate1.load(std::memory_order_relaxed) == 0 && w.candidate2.load(std::memory_order_relaxed) == 0) return;
  tasks::publish_watchdog_target(app);
}

void side_autoload(AppState& app, Instant now) {
  if (app.side.autoloaded || now - app.started_at <= kSideAutoloadAfter) return;
  side::autoload(app);
}

void save_pass(AppState& app, Instant now) {
  if (now - app.saved_at <= kSaveEvery) return;
  // Stamped before the writes, so a write that fails is tried again after 10 s and not on the next
  // wake-up. The blocking counters have no dirty mark and are written on each pass.
  app.saved_at = now;
  if (app.session_dirty) save_session(app);
  // A failed write keeps the mark: the next pass tries again.
  if (app.settings_dirty && core::settings::save(app.data_dir, app.settings)) app.settings_dirty = false;
  if (auto saved = core::paths::save_stats(app.data_dir, app.stats); !saved) {
    core::log::error(kLogTarget, "không lưu được thống kê chặn: {}", saved.error().chain_form());
  }
}

// Starts from 120 ms when captures, hides, the overview or a foreground check are pending, else
// from 500 ms; the deadlines below can only bring that nearer. An idle window whose popup hides in
// 80 ms wakes in 80 ms, and a running download caps the wait at 400 ms.
void next_wake(AppState& app, Instant now, bool downloading) {
  BrowserWindow& w = app.window;
  const bool visual = !w.pending_captures.empty() || !w.pending_hides.empty() || w.overview_ready_at;
  w.wake_at = now + (visual || w.foreground_check_at ? kBusyWake : kIdleWake);
  if (w.popup_hide_at) w.wake_at = std::min(w.wake_at, *w.popup_hide_at);
  if (app.risk_until) w.wake_at = std::min(w.wake_at, *app.risk_until);
  if (downloading) w.wake_at = std::min(w.wake_at, now + kDownloadWake);
  if (app.late_start.pending) w.wake_at = std::min(w.wake_at, app.late_start.by);
}

// Moves what the pages of the current window have counted into their tabs and adds the growth to
// the totals. Views without a state, or without a tab of their id, are passed over.
void take_counters(AppState& app, std::uint64_t upgrades) {
  BrowserWindow& w = app.window;
  std::uint64_t blocked = 0;
  std::uint64_t cookies = 0;
  for (auto& [id, view] : w.views) {
    if (!view.state) continue;
    const content::ContentViewState& page = *view.state;
    // An edit is logged as a change for the next push to compare, so a tab whose counters
    // stand still is left alone.
    const core::tabs::Tab* current = w.tabs.find(id);
    if (current == nullptr ||
        (current->blocked == page.blocked && current->cookies_blocked == page.cookies_blocked)) {
      continue;
    }
    (void)w.tabs.update_tab(id, [&](core::tabs::Tab& tab) {
      // The growth has to be worked out before the tab takes over the page's counts; afterwards
      // the difference would be 0.
      blocked += count_increase(page.blocked, tab.blocked);
      cookies += count_increase(page.cookies_blocked, tab.cookies_blocked);
      tab.blocked = page.blocked;
      tab.cookies_blocked = page.cookies_blocked;
    });
  }
  const std::int64_t ms = std::max<std::int64_t>(app.clock.now_ms(), 0);
  // Called with zeros as well, so that a change of day is noticed even when nothing grew.
  add_counts(app.stats, core::paths::day_of(ms), blocked, cookies, upgrades);
  if (blocked != 0 || cookies != 0 || upgrades != 0) app.stats_windows.insert(w.window_id);
}

void window_pass(AppState& app, bool counters, bool downloading) {
  if (app.clock.monotonic() >= app.window.wake_at) {
    const Clock::time_point started = Clock::now();
    const Instant now = app.clock.monotonic();
    popup_hide_due(app.window, now);
    if (due(app.risk_until, now)) {
      // The deadline goes first, so the risk is cleared once, both in memory and in the run-state
      // file.
      app.risk_until.reset();
      app.risk = "";
      core::runstate::set_risk(core::runstate::path(app.data_dir), "");
    }
    // Once a run has lasted more than 60 s, the count of unclean ends starts over; the flag keeps
    // this to one write per run.
    if (!app.unclean_reset && now - app.started_at > kUncleanResetAfter) {
      app.unclean_reset = true;
      core::runstate::reset_unclean_count(core::runstate::path(app.data_dir));
    }
    run_late_start(app, now);
    check_update(app, now);
    tasks::run_pending_stops(app, false);
    refresh_watchdog(app, now);
    if (now - app.history_flushed_at > kHistoryFlushEvery) {
      app.history_flushed_at = now;
      // The UI thread only takes the image; encrypting and writing it could hold it for tens
      // of milliseconds with a long history.
      const core::history::StartWorker start = [&app](std::function<void()> body) {
        // The history code expects true when the worker started, while failed_start reports the
        // opposite, hence the negation.
        return !failed_start(app, "talvo-history", std::move(body));
      };
      for (auto& [profile, db] : app.history) (void)core::history::flush_in_background(db, start);
    }
    if (std::optional<std::string> report = request_time_report(content::request_time_window(), app.clock)) core::log::warn(kLogTarget, "{}", *report);
    side_autoload(app, now);
    if (due(app.window.foreground_check_at, now)) foreground_poll(app);
    if (due(app.window.overview_ready_at, now)) overview_ready(app);
    run_due_captures(app);
    run_due_hides(app);
    save_pass(app, now);
    sleep_idle_tabs(app);
    log_if_busy(started, "việc định kỳ: tick");
    // Comes after the duties, so captures, hides and checks they leave behind shorten the wait. It
    // counts from the now taken at the start: duties lasting 30 ms leave 470 of an idle window's
    // 500 ms.
    next_wake(app, now, downloading);
  }

  // From here on the steps do not wait for wake_at.
  context_menu_watch(app);
  const Clock::time_point started = Clock::now();
  if (counters) {
    // The upgrade count belongs to the application, not to a window. The exchange hands it to the
    // first window and leaves 0 for the rest, so it enters the totals once.
    take_counters(app, app.content ? std::exchange(app.content->https_upgrades, 0) : 0);
  }
  push_ui_state_if_due(app);
  log_if_busy(started, "việc định kỳ: gửi trạng thái cho giao diện");
  build_queued_views(app);
  keep_spare_view(app);
  // Closing comes last because the steps above still work on app.window.
  if (app.close_requested) multiwin::close_current_window(app);
}

}  // namespace

// With 7 taken over before, a page now at 10 adds 3, and one that restarted and stands at 2 adds
// 2. A plain unsigned subtraction would wrap in the second case.
std::uint64_t count_increase(std::uint32_t now, std::uint32_t before) { return now >= before ? now - before : now; }

void add_counts(core::privacy::PrivacyStats& stats, std::uint64_t day, std::uint64_t blocked, std::uint64_t cookies,
                std::uint64_t upgrades) {
  // Has to precede the additions, or the first increases of a new day would be booked to the day
  // before.
  core::paths::start_day(stats, day);
  stats.total_blocked += blocked;
  stats.today_blocked += blocked;
  stats.total_cookies_blocked += cookies;
  stats.today_cookies_blocked += cookies;
  stats.total_https_upgrades += upgrades;
}

std::optional<std::string> request_time_report(content::RequestTimeWindow& window, const core::Clock& clock) {
  if (!window.opened) return std::nullopt;
  const auto open = clock.monotonic() - *window.opened;
  const auto opened_ms = std::chrono::duration_cast<std::chrono::milliseconds>(open).count();
  if (opened_ms < static_cast<std::int64_t>(kReportAfterMs)) return std::nullopt;
  // The window is emptied whether or not a warning follows, so the next measurement starts from
  // nothing.
  const content::RequestTimeWindow closed = std::exchange(window, {});
  const std::uint64_t total_ms = closed.total_us / 1000;
  // Compares without fractions: open for 6000 ms, 700 ms of filtering gives 7000 and is reported,
  // 500 ms gives 5000 and is not.
  if (total_ms * 10 < static_cast<std::uint64_t>(opened_ms)) return std::nullopt;
  return fmt::format("xét {} yêu cầu mạng của các trang chiếm {} ms trong {:.1f} giây", closed.requests, total_ms,
                     static_cast<double>(opened_ms) / 1000.0);
}

void tick(AppState& app) {
  feed_pages(app);
  downloads::poll_downloads(app);
  limits::tick(app);
  // Placed after the feeds, downloads and limits, so that a mark they set reaches the windows in
  // this same tick.
  spread_ui_dirty(app);
  // Taken once, ahead of the loop; exchanged inside a pass, it would be gone after the first
  // window and the others would miss their counters.
  const bool counters = app.content && std::exchange(app.content->counters_changed, false);
  const bool downloading = any_download_running(app);

  for (WindowId id : multiwin::window_ids(app)) {
    // The guard is tested because an id from the list may no longer give a window; it is then
    // skipped.
    if (const multiwin::CurrentWindow in(app, id); in) window_pass(app, counters, downloading);
  }
  drop_torn_tab(app);
}

}  // namespace talvo_browser::win::app
