/*
 * Gives the panel, divider and space entry points empty bodies, so input handlers can call them
 * without effect. The one working function is the split layout, which puts the active tab's web
 * view into the content rectangle.
 */
#include "win/side/standin.h"

#include "win/app/layout.h"
#include "win/app/state.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::side {

void resize_drag(app::AppState&, double, double) {}
void end_resize(app::AppState&) {}
void resize_drop(app::AppState&, bool) {}
void layout_panel(app::AppState&) {}
void toggle_panel(app::AppState&, std::string_view) {}
content::ContentView* focused_app_view(app::AppState&) { return nullptr; }
void move_title_bar(app::AppState&) {}
void open_app(app::AppState&, std::string_view) {}

}  // namespace talvo_browser::win::side

namespace talvo_browser::win::split {

void divider_move(app::AppState&, double, double) {}
void divider_down(app::AppState&) {}
void divider_up(app::AppState&, bool) {}
void drag_command(app::AppState&) {}

void layout(app::AppState& app) {
  // The lookup below dereferences the active tab, so a window without one has to leave here.
  if (app.window.overview_open || !app.window.tabs.active()) return;
  auto view = app.window.views.find(*app.window.tabs.active());
  // The active tab may have no entry, or an entry without a web view.
  if (view == app.window.views.end() || !view->second.web) return;
  content::show_view_at(view->second, app::content_rect(app));
}

}  // namespace talvo_browser::win::split

namespace talvo_browser::win::spaces {

void go_to_space(app::AppState&, std::string_view, std::uint32_t) {}

}  // namespace talvo_browser::win::spaces
