#include "win/side/standin.h"

#include "win/app/layout.h"
#include "win/app/state.h"
#include "win/app/tab_hooks.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::side {

void resize_drag(app::AppState&, double, double) {}
void end_resize(app::AppState&) {}
void resize_drop(app::AppState&, bool) {}
void layout_panel(app::AppState&) {}
void toggle_panel(app::AppState&, std::string_view) {}
content::ContentView* focused_app_view(app::AppState&) { return nullptr; }

void hand_over_panel(app::AppState& app, std::uint32_t closing) {
  if (app.side.host_window != closing) return;
  app.side.open.reset();
  app.side.host_window = app.window.window_id;
  app.window.ui_dirty = true;
  push_side_state(app);
}

}  // namespace talvo_browser::win::side

