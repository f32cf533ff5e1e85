/*
 * Reacts to pages that hang, crash or are stopped, and carries out the stops asked for on the
 * tasks page. Where the renderer is known, a stop ends its process and leaves a mark in
 * stopped_tabs; on_process_failed uses that mark to tell a planned end from a crash and to decide
 * on a reload. Stops that lack a recent measurement wait in pending_stops until run_pending_stops
 * takes them. Handlers for one tab look it up in app.window, the current window, so the tab's
 * window has to be current when they run.
 */
#include "win/tasks/actions.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "win/app/chrome/messages.h"
#include "win/app/tabs/tabs.h"
#include "win/content/page_process.h"
#include "win/media/media.h"
#include "win/multiwin/multiwin.h"
#include "win/tasks/report.h"
#include "win/tasks/sampling.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::tasks {
namespace {

using namespace std::chrono_literals;
using core::json::Value;

// How old the last process measurement may be before its pids are no longer acted on: for ending a
// process by hand, stopping a tab, and closing a hung tab. The comparison in fresh is strict, so
// exactly 15 s is already too old.
constexpr auto kFreshToEnd = 15s;
constexpr auto kFreshToStop = 4s;
constexpr auto kFreshToEndClosed = 30s;
// A stop mark explains a renderer failure only for this long; a later failure counts as a crash.
constexpr auto kPlannedStopFor = 30s;
constexpr auto kCrashWindow = 60s;
constexpr std::size_t kCrashesWithoutReload = 3;
constexpr auto kNoticeEvery = 90s;
constexpr auto kPendingStopAfter = 2s;
// Slightly longer than kPendingStopAfter, because run_pending_stops asks for an age strictly above
// 2 s; a wake-up at exactly 2 s would find nothing due.
constexpr auto kPendingStopWake = 2100ms;

std::chrono::nanoseconds age(Instant now, Instant at) { return at > now ? 0ns : now - at; }

bool fresh(const app::AppState& app, std::chrono::nanoseconds limit) {
  const auto& at = app.tasks.last_process_info;
  return at && age(app.clock.monotonic(), *at) < limit;
}

// "[3, 7]"
std::string id_list(const std::vector<std::uint64_t>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(ids[i]);
  }
  return out + "]";
}

std::vector<std::uint64_t> tabs_of(const TaskManager& t, std::uint32_t pid) {
  std::vector<std::uint64_t> out;
  for (const auto& [tab, p] : t.tab_renderers) {
    if (p == pid) out.push_back(tab);
  }
  return out;
}

// The system can give a used pid to a new process, so the recorded start time goes along with the
// pid when a process is killed. 0 means the pid is not in the last list.
std::uint64_t start_time_of(const TaskManager& t, std::uint32_t pid) {
  for (const ProcessRecord& r : t.processes) {
    if (r.pid == pid) return r.start_time;
  }
  return 0;
}

bool page_renderer(app::AppState& app, std::uint32_t pid) {
  const std::vector<std::uint32_t> chrome = chrome_frame_ids(app);
  return is_page_renderer(app.tasks.processes, chrome, pid);
}

// Looks at the current window only: the front tab of another window counts as inactive until
// in_window_of makes that window current.
bool active_here(const app::AppState& app, std::uint64_t tab) {
  return app.window.tabs.active() && *app.window.tabs.active() == tab;
}

// The tab's page is gone (crashed, or closed to sleep, keeping the address it had reached): it
// no longer hangs, plays or loads, and no renderer serves it.
void page_gone(app::AppState& app, std::uint64_t tab, bool crashed, std::string_view url) {
  app.window.tabs.update_tab(tab, [&](core::tabs::Tab& t) {
    if (!url.empty() && url != "about:blank") t.url = std::string(url);
    if (crashed) {
      t.crashed = true;
    } else {
      t.sleeping = true;
    }
    t.unresponsive = false;
    t.audible = false;
    t.loading = false;
  });
  app.tasks.tab_renderers.erase(tab);
  media::forget_tab_media(app, tab);
}

// Runs `f` with the tab's window current, then makes the earlier window current again.
// False when no window holds the tab.
template <class F>
bool in_window_of(app::AppState& app, std::uint64_t tab, F&& f) {
  const multiwin::WindowOfView where = multiwin::window_of_tab(app, tab);
  if (!where.found) return false;
  const multiwin::CurrentWindow in(app, where.window);
  if (!in) return false;
  f();
  return true;
}

}  // namespace

bool end_page_process(app::AppState& app, std::uint32_t pid, std::optional<std::uint64_t> asking_tab,
                      std::optional<bool> reload) {
  TaskManager& t = app.tasks;
  const bool ended = app.services != nullptr &&
                     content::kill_page_process(app.services->processes, pid, start_time_of(t, pid));
  if (!ended) {
    core::log::warn(kLogTarget, "không dừng được tiến trình trang {}", pid);
    return false;
  }
  const std::vector<std::uint64_t> tabs = tabs_of(t, pid);
  core::log::warn(kLogTarget, "đã dừng tiến trình trang {} (tab: {})", pid, id_list(tabs));
  const Instant now = app.clock.monotonic();
  for (std::uint64_t tab : tabs) {
    // Only the tab that asked carries its reload wish. If tabs 3 and 7 share a process and tab 7
    // asks with reload, 7 is marked true and 3 false.
    const bool asked = asking_tab && *asking_tab == tab && reload;
    t.stopped_tabs[tab] = StopMark{asked && *reload, now};
  }
  return true;
}

void end_process(app::AppState& app, std::uint32_t pid) {
  if (!fresh(app, kFreshToEnd) || !page_renderer(app, pid)) {
    core::log::warn(kLogTarget, "từ chối dừng tiến trình {}: không phải tiến trình trang đang chạy", pid);
    return;
  }
  (void)end_page_process(app, pid, std::nullopt, std::nullopt);
  // Removed here so that the list pushed next no longer shows the process, without waiting for
  // another measurement.
  std::erase_if(app.tasks.processes, [pid](const ProcessRecord& r) { return r.pid == pid; });
  push_task_list(app);
}

void stop_tab(app::AppState& app, std::uint64_t tab, bool reload) {
  if (!app.window.views.contains(tab)) {
    if (reload) app::activate_tab(app, tab);
    return;
  }
  if (fresh(app, kFreshToStop)) {
    stop_tab_now(app, tab, reload);
    return;
  }
  // With no measurement coming, waiting would gain nothing, so the stop goes ahead with what is
  // known.
  if (!measure(app, 0ms)) {
    stop_tab_now(app, tab, reload);
    return;
  }
  const Instant now = app.clock.monotonic();
  app.tasks.pending_stops[tab] = StopMark{reload, now};
  app.window.wake_at = std::min(app.window.wake_at, now + kPendingStopWake);
}

void stop_tab_now(app::AppState& app, std::uint64_t tab, bool reload) {
  TaskManager& t = app.tasks;
  t.pending_stops.erase(tab);
  auto view = app.window.views.find(tab);
  if (view == app.window.views.end()) return;
  if (auto pid = t.tab_renderers.find(tab);
      pid != t.tab_renderers.end() && fresh(app, kFreshToStop) && page_renderer(app, pid->second)) {
    // After a successful end the rest is left to on_process_failed, which finds the mark; a failed
    // one falls through to closing the view.
    if (end_page_process(app, pid->second, tab, reload)) return;
  }
  core::log::warn(kLogTarget, "dừng tab {}: không biết tiến trình, đóng khung trang", tab);
  // The tab in front is loaded again even without the wish, since closing its page would leave
  // nothing to show there.
  reload = reload || active_here(app, tab);
  // The view leaves the map before its web object is destroyed, so a lookup during the teardown
  // cannot find it. The address has to be read before the reset, as it goes with the object.
  content::ContentView closing = std::move(view->second);
  app.window.views.erase(view);
  const std::string url = closing.web ? closing.web->url() : std::string();
  closing.web.reset();
  page_gone(app, tab, false, url);
  // Comes after page_gone, which would otherwise set sleeping and clear loading on the tab just
  // brought back.
  if (reload) app::activate_tab(app, tab);
  publish_watchdog_target(app);
  app.window.ui_dirty = true;
  push_task_list(app);
}

void run_pending_stops(app::AppState& app, bool all) {
  const Instant now = app.clock.monotonic();
  // Collected first and run afterwards, because stop_tab_now erases from pending_stops itself and
  // could invalidate the iterator of this loop.
  std::vector<std::pair<std::uint64_t, bool>> due;
  for (auto it = app.tasks.pending_stops.begin(); it != app.tasks.pending_stops.end();) {
    if (all || age(now, it->second.at) > kPendingStopAfter) {
      due.emplace_back(it->first, it->second.reload);
      it = app.tasks.pending_stops.erase(it);
    } else {
      ++it;
    }
  }
  for (auto [tab, reload] : due) {
    (void)in_window_of(app, tab, [&] { stop_tab_now(app, tab, reload); });
  }
}

void on_tick(app::AppState& app) {
  run_pending_stops(app, false);
  publish_watchdog_target(app);
}

void on_process_failed(app::AppState& app, std::uint64_t tab) {
  TaskManager& t = app.tasks;
  const Instant now = app.clock.monotonic();
  std::optional<bool> planned_reload;
  if (auto mark = t.stopped_tabs.find(tab); mark != t.stopped_tabs.end()) {
    if (age(now, mark->second.at) < kPlannedStopFor) planned_reload = mark->second.reload;
    // The mark is used up by one failure, even when it is too old to count, so it cannot excuse a
    // later crash.
    t.stopped_tabs.erase(mark);
  }
  if (app.window.tabs.find(tab) == nullptr) return;
  page_gone(app, tab, true, {});

  bool reload = false;
  if (planned_reload) {
    reload = *planned_reload;
  } else {
    std::vector<Instant>& times = t.crash_times[tab];
    // Keeps the crashes of the last 60 s. Crashes at 0, 20 and 40 s make three, so the third is
    // not reloaded; at 0, 20 and 65 s the first has dropped out and two remain. Planned stops take
    // the other branch and are not counted.
    std::erase_if(times, [&](Instant at) { return age(now, at) >= kCrashWindow; });
    times.push_back(now);
    if (times.size() >= kCrashesWithoutReload) {
      core::log::warn(kLogTarget, "tab {} hỏng {} lần trong một phút: không tự tải lại nữa", tab, times.size());
    } else {
      reload = active_here(app, tab);
    }
  }
  if (reload) {
    if (auto view = app.window.views.find(tab); view != app.window.views.end()) {
      content::reload(view->second);
      app.window.tabs.update_tab(tab, [](core::tabs::Tab& x) { x.loading = true; });
    }
  }
  publish_watchdog_target(app);
  app.window.ui_dirty = true;
  push_task_list(app);
}

void on_unresponsive(app::AppState& app, std::uint64_t tab) {
  const core::tabs::Tab* found = app.window.tabs.find(tab);
  if (found == nullptr || found->unresponsive || found->sleeping || found->crashed) return;
  app.window.tabs.update_tab(tab, [](core::tabs::Tab& x) { x.unresponsive = true; });
  core::log::warn(kLogTarget, "tab {} không phản hồi", tab);
  if (auto view = app.window.views.find(tab); view != app.window.views.end() && view->second.web) {
    content::probe_responsive(*view->second.web, tab, app.proxy);
  }
  (void)measure(app, 1s);
  publish_watchdog_target(app);
  app.window.ui_dirty = true;

  const Instant now = app.clock.monotonic();
  auto& notices = app.tasks.hung_notices;
  auto last = notices.find(tab);
  // One notice per tab in 90 s: after a notice at 0 s, a new hang at 60 s only updates the list,
  // while one at 90 s gives another notice.
  if (active_here(app, tab) && (last == notices.end() || age(now, last->second) >= kNoticeEvery)) {
    notices[tab] = now;
    app::send_to_shell(app, Value{{"type", "tabHung"}, {"id", tab}});
  }
  push_task_list(app);
}

void on_responsive(app::AppState& app, std::uint64_t tab) {
  const core::tabs::Tab* found = app.window.tabs.find(tab);
  if (found == nullptr || !found->unresponsive) return;
  app.window.tabs.update_tab(tab, [](core::tabs::Tab& x) { x.unresponsive = false; });
  core::log::info(kLogTarget, "tab {} đã phản hồi trở lại", tab);
  publish_watchdog_target(app);
  app.window.ui_dirty = true;
  push_task_list(app);
}

void watchdog_stopped_page(app::AppState& app, std::uint32_t pid) {
  TaskManager& t = app.tasks;
  const std::vector<std::uint64_t> tabs = tabs_of(t, pid);
  core::log::warn(kLogTarget, "bộ canh chừng đã dừng tiến trình trang {} (tab: {}) vì cửa sổ bị đứng", pid,
                  id_list(tabs));
  const Instant now = app.clock.monotonic();
  // The marks are set before any window is visited, with reload false, so the failures that follow
  // are taken as planned and do not load the hanging page again.
  for (std::uint64_t tab : tabs) t.stopped_tabs[tab] = StopMark{false, now};
  for (std::uint64_t tab : tabs) {
    (void)in_window_of(app, tab, [&] {
      if (!active_here(app, tab)) return;
      // Counts as the notice, so on_unresponsive sends no second one for this tab within 90 s.
      t.hung_notices[tab] = now;
      app::send_to_shell(app, Value{{"type", "tabHung"}, {"id", tab}, {"stoppedByTalvo", true}});
      app.window.ui_dirty = true;
    });
  }
  app.window.ui_dirty = true;
}

void end_closed_tab_renderer(app::AppState& app, std::uint64_t tab) {
  TaskManager& t = app.tasks;
  auto pid = t.tab_renderers.find(tab);
  // A renderer shared with another tab is left running, since ending it would take that page down
  // too. No stop mark is set, as forget_tab would erase it right after.
  if (pid != t.tab_renderers.end() && tabs_of(t, pid->second).size() == 1 && fresh(app, kFreshToEndClosed) &&
      page_renderer(app, pid->second) && app.services != nullptr) {
    const bool ended =
        content::kill_page_process(app.services->processes, pid->second, start_time_of(t, pid->second));
    core::log::info(kLogTarget, "đóng tab {} đang treo: dừng tiến trình {} ({})", tab, pid->second, ended);
  }
  forget_tab(app, tab);
}

void forget_tab(app::AppState& app, std::uint64_t tab) {
  TaskManager& t = app.tasks;
  t.tab_renderers.erase(tab);
  t.stopped_tabs.erase(tab);
  t.pending_stops.erase(tab);
  t.crash_times.erase(tab);
  t.hung_notices.erase(tab);
  publish_watchdog_target(app);
}

}  // namespace talvo_browser::win::tasks
