// Stand-ins for the operations of tab_hooks.h until their owners land (docs/stand-ins.md):
// each does the least that showing, switching and closing tabs needs.

#include "core/log/log.h"
#include "win/app/loop.h"
#include "win/app/tab_hooks.h"

namespace talvo_browser::win::app {

// No capture exists yet: nothing is ever waited for, so a switch hides the previous view at once.
void capture_tab_thumbnail(AppState&, std::uint64_t) {}
void schedule_tab_timer(AppState&, std::uint64_t, std::chrono::nanoseconds) {}
void save_thumbnail(AppState&, std::uint64_t, ImageStore::Bytes) {}
void overview_ready(AppState& app) { app.window.overview_ready_at.reset(); }
core::json::Value tab_preview_json(AppState&, std::uint64_t) { return core::json::Value::object(); }
// The overview is not built: the shell shows its own.
void enter_overview(AppState&) {}

void on_link_card(AppState&, std::string, std::optional<LinkPreview>) {}

void store_site_icon(AppState&, std::string_view, std::span<const std::uint8_t>) {}

bool popup_is_ad(const AppState&, std::string_view, std::string_view, std::string_view) { return false; }

}  // namespace talvo_browser::win::app

namespace talvo_browser::win::side {
// The side panel has no app views yet.
bool on_panel_event(app::AppState&, app::AppEvent&) { return false; }
void push_side_state(app::AppState&) {}
void open_panel(app::AppState& app, std::string_view app_id) { app.side.open = std::string(app_id); }
}  // namespace talvo_browser::win::side

namespace talvo_browser::win::split {
bool view_on_screen(const app::AppState& app, std::uint64_t view) { return app.window.tabs.active() == view; }
void focus_pane(app::AppState&, std::uint64_t) {}
}  // namespace talvo_browser::win::split


namespace talvo_browser::win::menu {
void on_context_menu(app::AppState&, app::AppEvent::ContextMenu&) {}
void show_context_menu(app::AppState&, app::AppEvent::ContextMenuProbed&) {}
}  // namespace talvo_browser::win::menu
