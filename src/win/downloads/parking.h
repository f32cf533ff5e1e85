#pragma once
// The web views of closed tabs that are still downloading: the engine ties a download to its
// view, so the view stays alive out of sight until none of its tab's downloads runs.

#include <cstdint>

#include "win/state/parked_view.h"

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::downloads {

// A closed tab's view while a download it started runs, else closed.
// Keeps a closed tab's view hidden, muted and on a blank page while a download it started
// runs, under the current window; closes it when none runs.
void park_view_with_downloads(app::AppState& app, content::ContentView view);
// Closes every parked view whose tab has no running or paused download left.
void release_parked_views(app::AppState& app);
// The closing window's parked views move into the remaining window; a view that cannot be
// moved is closed, with a warning.
void move_parked_views(app::AppState& app, app::WindowId closing, app::WindowId remaining);
// The window closes (its record is out of the window list, the remaining window current): the
// pages of its tabs that are still downloading are parked, and with the views parked before
// move into the current window.
void keep_downloading_pages(app::AppState& app, app::BrowserWindow& closing);

}  // namespace talvo_browser::win::downloads
