// The panel's state message, for the title bar and inside every shell's state.

#include <cmath>

#include "core/ipc/scripts.h"
#include "core/json/writer.h"
#include "win/app/chrome/layout.h"
#include "win/state/state.h"
#include "win/app/chrome/theme.h"
#include "win/side/panel.h"
#include "win/side/side_apps.h"

namespace talvo_browser::win::side {

using core::json::Value;

Value side_state_json(const app::AppState& app) {
  Value apps = side_apps_json(app.settings.side_apps, app);
  std::uint64_t unread = 0;
  bool dot = false;
  // Runs before the rows are moved into the result below, which leaves the local value unusable.
  for (const Value& a : apps) {
    unread += a.at("unread").get<std::uint64_t>();
    dot = dot || a.at("dot").get<bool>();
  }
  Value reserve = 0;
  if (app::side_panel_shown(app)) {
    // Dividing by the shell zoom turns window pixels into the shell page's own: a computed width
    // of 380 at zoom 2 reserves 190 plus half the gap. "width" below carries the raw setting
    // instead.
    const double r = (app::side_panel_width(app::client_size(app).width, app.settings.side_panel_width) + app::kSidePanelGap) /
                     app.window.shell_zoom;
    // JSON has no infinity or NaN, so a quotient that is not finite goes out as null.
    reserve = std::isfinite(r) ? Value(r) : Value(nullptr);
  }
  const auto& s = app.settings;
  return Value{
      {"accent", s.accent},
      {"apps", std::move(apps)},
      {"button", s.show_side_button},
      {"dot", dot},
      {"here", app.side.open.has_value() && app.side.host_window == app.window.window_id},
      {"motion", s.motion},
      {"open", app.side.open ? Value(*app.side.open) : Value(nullptr)},
      {"reserve", std::move(reserve)},
      {"unread", unread},
      {"width", s.side_panel_width},
  };
}

void push_side_state(app::AppState& app) {
  app::SidePanel& side = app.side;
  if (!side.page_ready || !side.title_bar) return;
  Value state = side_state_json(app);
  state["type"] = "side";
  auto text = core::json::to_compact(state);
  // The compared text includes "type", as last_sent does. A state that cannot be serialized is
  // dropped, and last_sent keeps its old value.
  if (!text || *text == side.last_sent) return;
  side.title_bar->execute_script(core::ipc::receive_script(state));
  side.last_sent = std::move(*text);
}

void title_bar_ready(app::AppState& app) {
  // The engine cannot switch a page's preferred scheme at run time: the page is told.
  if (app.side.title_bar && app.window.main_window) {
    app.side.title_bar->execute_script(app::scheme_script(app::is_dark(app.settings.theme, *app.window.main_window)));
  }
  // The flag must be set before the push, which otherwise returns early. Clearing last_sent makes
  // a reloaded page get the state even when nothing has changed since the last send.
  app.side.page_ready = true;
  app.side.last_sent.clear();
  push_side_state(app);
}

}  // namespace talvo_browser::win::side
