// Stand-ins for the operations of tab_hooks.h until their owners land (docs/stand-ins.md):
// each does the least that showing, switching and closing tabs needs.

#include "core/log/log.h"
#include "win/app/layout.h"
#include "win/app/loop.h"
#include "win/app/tab_hooks.h"

namespace talvo_browser::win::app {

void record_history_visit(AppState&, std::string_view, std::string_view, std::string_view) {}
void record_history_title(AppState&, std::string_view, std::string_view, std::string_view) {}

bool popup_is_ad(const AppState&, std::string_view, std::string_view, std::string_view) { return false; }

}  // namespace talvo_browser::win::app

namespace talvo_browser::win::side {
// The side panel has no app views yet.
bool on_panel_event(app::AppState&, app::AppEvent&) { return false; }
void push_side_state(app::AppState&) {}
void open_panel(app::AppState& app, std::string_view app_id) { app.side.open = std::string(app_id); }
}  // namespace talvo_browser::win::side


namespace talvo_browser::win::side {
platform::WebView* app_web_view(app::AppState&, std::uint64_t) { return nullptr; }
}  // namespace talvo_browser::win::side
