#include "win/side/standin.h"

#include "win/app/layout.h"
#include "win/app/state.h"

namespace talvo_browser::win::side {

void resize_drag(app::AppState&, double, double) {}
void end_resize(app::AppState&) {}
void resize_drop(app::AppState&, bool) {}
void layout_panel(app::AppState&) {}

}  // namespace talvo_browser::win::side

namespace talvo_browser::win::split {

void divider_move(app::AppState&, double, double) {}
void divider_down(app::AppState&) {}
void divider_up(app::AppState&, bool) {}

void layout(app::AppState& app) {
  if (app.window.overview_open || !app.window.tabs.active()) return;
  auto view = app.window.views.find(*app.window.tabs.active());
  if (view == app.window.views.end() || !view->second.web) return;
  view->second.web->set_bounds(app::content_rect(app));
  view->second.web->set_visible(true);
}

}  // namespace talvo_browser::win::split
