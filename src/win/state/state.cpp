/*
 * Starts the program's state from a single clock reading, takes it and its windows apart in a
 * fixed order, and finds when the event loop must next wake.
 */
#include "win/state/state.h"

#include <algorithm>
#include <chrono>

namespace talvo_browser::win::app {

using namespace std::chrono_literals;

std::string_view window_kind_name(WindowKind kind) {
  switch (kind) {
    case WindowKind::Normal:
      return "normal";
    case WindowKind::Small:
      return "small";
    case WindowKind::Peek:
      return "peek";
  }
  return "normal";
}

// The resets run before the members' own destruction, so this order holds whatever order the
// fields are declared in: main window before shell view, popup window before its view.
BrowserWindow::~BrowserWindow() {
  main_window.reset();
  shell_view.reset();
  float_window.reset();
  popup_window.reset();
  popup_view.reset();
  views.clear();
  spare.spare.reset();
}

AppState::AppState(const core::Clock& time, AppProxy loop_proxy)
    : clock(time), window(time, 0), proxy(std::move(loop_proxy)) {
  const Instant now = clock.monotonic();
  window.wake_at = now + 1s;
  window.sleep_scan_at = now;
  started_at = saved_at = history_flushed_at = downloads_polled_at = now;
  downloads_saved_at = downloads_listed_at = progress_pushed_at = now;
  update_not_before = now + 10s;
  usage.started_at = usage.accounted_at = usage.saved_at = now;
}

AppState::~AppState() {
  self.reset();
  // Each parked window runs ~BrowserWindow here. The current one is taken apart by hand below,
  // because the proxy goes between its main window and its shell view.
  windows.clear();
  focus_order.clear();
  window_requests.clear();
  side.apps.clear();
  side.title_bar.reset();
  media = {};
  mini_player.window.reset();
  mini_player.view.reset();
  sign_in_windows.clear();
  window.main_window.reset();
  proxy = AppProxy();
  window.shell_view.reset();
  window.float_window.reset();
  window.popup_window.reset();
  window.popup_view.reset();
  environment.reset();
  content.reset();
  images.reset();
  window.views.clear();
  parked_download_views.clear();
}

Instant earliest_wake(const AppState& app) {
  Instant earliest = app.window.wake_at;
  for (const BrowserWindow& w : app.windows) earliest = std::min(earliest, w.wake_at);
  // A page is being fed: the next piece goes once the toolkit's own events have run.
  if (!app.page_feeds.empty()) earliest = std::min(earliest, app.clock.monotonic());
  return earliest;
}

}  // namespace talvo_browser::win::app
