#include "win/app/standin.h"

#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/runstate.h"
#include "win/app/loop.h"
#include "win/app/dismiss.h"
#include "win/app/popup.h"
#include "win/app/tab_drop.h"
#include "win/app/tabs.h"
#include "win/app/ui_state.h"
#include "win/tasks/actions.h"
#include "win/limits/limits.h"
#include "win/app/overview.h"
#include "win/app/tab_timers.h"
#include "win/limits/tick.h"
#include "win/downloads/lifecycle.h"
#include "win/downloads/poll.h"
#include "win/multiwin/multiwin.h"
#include "win/multiwin/standin.h"
#include "win/side/panel.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

constexpr auto kIdleWake = 500ms;

}  // namespace

void tick(AppState& app) {
  tasks::on_tick(app);
  push_ui_state_if_due(app);
  limits::tick(app);
  const Instant now = app.clock.monotonic();
  // The popup's fade-out ends here, in every window.
  popup_hide_due(app.window, now);
  for (BrowserWindow& w : app.windows) popup_hide_due(w, now);
  if (app.window.overview_ready_at && *app.window.overview_ready_at <= now) overview_ready(app);
  run_due_captures(app);
  run_due_hides(app);
  sleep_idle_tabs(app);
  // Each window's dismissal polls and close request, then the drop of a torn-off tab.
  std::vector<WindowId> ids{app.window.window_id};
  for (const BrowserWindow& w : app.windows) ids.push_back(w.window_id);
  const WindowId was_current = app.window.window_id;
  for (WindowId id : ids) {
    if (!multiwin::activate_window(app, id)) continue;
    foreground_poll(app);
    context_menu_watch(app);
    push_ui_state_if_due(app);
    if (app.close_requested) multiwin::close_current_window(app);
  }
  (void)multiwin::activate_window(app, was_current);
  drop_torn_tab(app);
  auto next_wake = [&](BrowserWindow& w) {
    if (w.wake_at <= now) w.wake_at = now + kIdleWake;
    if (w.foreground_check_at) w.wake_at = std::min(w.wake_at, *w.foreground_check_at);
  };
  next_wake(app.window);
  for (BrowserWindow& w : app.windows) next_wake(w);
  downloads::poll_downloads(app);
  if (!app.side.autoloaded && now - app.started_at > 4s) side::autoload(app);
}

void quit(AppState& app, platform::LoopControl& control) {
  app.quitting = true;
  limits::save_usage(app, true);
  // A page context menu still held must not outlive its page's engine.
  drop_context_menu(app);
  downloads::save_list(app, true);
  core::runstate::mark_clean_exit(core::runstate::path());
  // The watchdog must not count the end of the loop as a hang.
  app.watchdog->window.store(0, std::memory_order_relaxed);
  core::log::info(kLogTarget, "Talvo thoát");
  control.exit(0);
}

}  // namespace talvo_browser::win::app
