// The tab-life hooks of every feature, listed by the program's wiring, which knows them all, so
// that the tabs' code runs them without naming a feature.

#include "win/app/tabs/tab_life.h"

#include "win/app/popups/popup.h"
#include "win/state/state.h"
#include "win/app/tabs/tab_timers.h"
#include "win/app/tabs/thumbnails.h"
#include "win/commands/operations.h"
#include "win/downloads/parking.h"
#include "win/limits/limits.h"
#include "win/media/media.h"
#include "win/tasks/actions.h"
#include "win/tasks/sampling.h"

namespace talvo_browser::win::app {
namespace {

using core::tabs::Tab;

TabHooks registered() {
  TabHooks hooks;
  hooks.on_close = {
      // A hung page's renderer is ended before the tab goes, while it still knows which it is.
      [](AppState& app, BrowserWindow&, const Tab& tab) {
        if (tab.unresponsive) tasks::end_closed_tab_renderer(app, tab.id);
      },
      [](AppState& app, BrowserWindow& w, const Tab& tab) {
        if (auto view = w.views.find(tab.id); view != w.views.end()) {
          content::ContentView record = std::move(view->second);
          w.views.erase(view);
          downloads::park_view_with_downloads(app, std::move(record));
        }
      },
      [](AppState&, BrowserWindow& w, const Tab& tab) {
        w.security.erase(tab.id);
        forget_tab_timers(w, tab.id);
        (void)w.view_queue.drop(tab.id);
      },
      [](AppState& app, BrowserWindow& w, const Tab& tab) {
        if (w.popup_for_tab == tab.id) hide_popup(app);
      },
  };
  hooks.on_move = {
      [](AppState&, BrowserWindow& w, std::uint64_t tab) {
        forget_tab_timers(w, tab);
        // The window it goes to shows it, which gives it a view there.
        (void)w.view_queue.drop(tab);
      },
  };
  hooks.on_forget = {
      tasks::forget_tab,
      // The mini player must never show or drive a page that is gone.
      media::forget_tab_media,
      forget_tab_pictures,
      limits::reset_view,
      commands::forget_import_offers,
  };
  hooks.on_shown = {
      // A page of a site whose time is up stays veiled when its tab comes back.
      limits::push_state,
      [](AppState& app, std::uint64_t) { tasks::publish_watchdog_target(app); },
  };
  hooks.on_sleep = {
      media::forget_tab_media,
      [](AppState& app, std::uint64_t) { media::push_media_state(app); },
  };
  return hooks;
}

}  // namespace

const TabHooks& tab_hooks() {
  static const TabHooks hooks = registered();
  return hooks;
}

}  // namespace talvo_browser::win::app
