/*
 * Switches the current window between its pages and the tab overview. Entering either waits for a
 * fresh picture of the active tab, with a deadline, or goes straight on to overview_ready, which
 * hides the pages and hands focus to the shell. overview_open is the shared state that guards all
 * three steps.
 */
#include "win/app/chrome/overview.h"

#include <vector>

#include "win/app/chrome/layout.h"
#include "win/app/chrome/messages.h"
#include "win/app/popups/popup.h"
#include "win/app/tabs/tabs.h"
#include "win/app/tabs/thumbnails.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::app {

void enter_overview(AppState& app) {
  BrowserWindow& w = app.window;
  if (w.overview_open) return;
  hide_popup(app);
  w.overview_open = true;
  w.ui_dirty = true;
  std::vector<std::uint64_t> ids;
  for (const core::tabs::Tab& t : w.tabs.tabs()) ids.push_back(t.id);
  for (std::uint64_t id : ids) load_tab_thumbnail(app, id);

  const std::optional<std::uint64_t> active = w.tabs.active();
  if (app.settings.thumbnails && !app.safe_mode && active) {
    if (auto view = w.views.find(*active); view != w.views.end()) {
      if (view->second.visible) {
        capture_tab_thumbnail(app, *active);
        w.overview_ready_at = app.clock.monotonic() + kOverviewWait;
        // The minimum keeps an earlier wake-up that is already planned, while making sure the
        // deadline is not slept through.
        w.wake_at = std::min(w.wake_at, *w.overview_ready_at);
        return;
      }
    }
  }
  overview_ready(app);
}

void leave_overview(AppState& app, std::optional<std::uint64_t> activate) {
  BrowserWindow& w = app.window;
  if (!w.overview_open) return;
  // Cleared before the layout calls, since whether the side panel shows depends on the overview
  // being closed.
  w.overview_open = false;
  w.overview_ready_at.reset();
  layout_side_panel(app);
  place_float_chrome(app);
  if (!activate) activate = w.tabs.active();
  if (activate) {
    activate_tab(app, *activate);
    focus_active_tab(app);
  }
  app.window.ui_dirty = true;
}

void overview_ready(AppState& app) {
  BrowserWindow& w = app.window;
  w.overview_ready_at.reset();
  // A call that comes after the overview was left must not hide the pages again.
  if (!w.overview_open) return;
  for (auto& [id, view] : w.views) {
    if (view.visible) content::hide_view(view);
  }
  layout_side_panel(app);
  place_float_chrome(app);
  // The system may refuse the foreground or the focus; the overview works without them.
  if (w.float_window && w.shell_in_float) (void)w.float_window->focus();
  if (w.shell_view) w.shell_view->focus();
  send_to_shell(app, core::json::Value{{"type", "overviewReady"}});
  w.ui_dirty = true;
}

}  // namespace talvo_browser::win::app
