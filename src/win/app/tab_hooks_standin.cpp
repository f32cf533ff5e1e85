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
void update_popup(AppState&, core::json::Value) {}

// This engine has no extension interface to bring extensions into a web profile.
void sync_extensions(AppState& app, std::string_view profile) { app.extension_synced.insert(std::string(profile)); }

void on_link_card(AppState&, std::string, std::optional<LinkPreview>) {}
void run_shortcut_action(AppState&, std::uint8_t action, std::uint8_t argument) {
  core::log::debug(kLogTarget, "phím tắt {} ({}) chưa được thực hiện", action, argument);
}

void record_history_visit(AppState&, std::string_view, std::string_view, std::string_view) {}
void record_history_title(AppState&, std::string_view, std::string_view, std::string_view) {}
void store_site_icon(AppState&, std::string_view, std::span<const std::uint8_t>) {}

bool popup_is_ad(const AppState&, std::string_view, std::string_view, std::string_view) { return false; }

}  // namespace talvo_browser::win::app

namespace talvo_browser::win::side {
// The side panel has no app views yet.
bool on_panel_event(app::AppState&, app::AppEvent&) { return false; }
}  // namespace talvo_browser::win::side

namespace talvo_browser::win::split {
bool view_on_screen(const app::AppState& app, std::uint64_t view) { return app.window.tabs.active() == view; }
void focus_pane(app::AppState&, std::uint64_t) {}
}  // namespace talvo_browser::win::split

namespace talvo_browser::win::tasks {
void forget_tab(app::AppState& app, std::uint64_t tab) { app.tab_processes.erase(tab); }
void on_process_failed(app::AppState& app, std::uint64_t view) {
  app.window.tabs.update_tab(view, [](core::tabs::Tab& t) {
    t.crashed = true;
    t.loading = false;
  });
  app.window.ui_dirty = true;
}
void on_unresponsive(app::AppState& app, std::uint64_t view) {
  app.window.tabs.update_tab(view, [](core::tabs::Tab& t) { t.unresponsive = true; });
  app.unresponsive_tabs[view] = app.clock.monotonic();
  app.window.ui_dirty = true;
}
void on_responsive(app::AppState& app, std::uint64_t view) {
  app.window.tabs.update_tab(view, [](core::tabs::Tab& t) { t.unresponsive = false; });
  app.unresponsive_tabs.erase(view);
}
}  // namespace talvo_browser::win::tasks

namespace talvo_browser::win::media {
void touch_tab_media(app::AppState&, std::uint64_t, bool) {}
void forget_tab_media(app::AppState& app, std::uint64_t view) { app.media_reports.erase(view); }
void push_media_state(app::AppState&) {}
}  // namespace talvo_browser::win::media

namespace talvo_browser::win::limits {
void forget_tab(app::AppState&, std::uint64_t) {}
void push_state(app::AppState&, std::uint64_t) {}
}  // namespace talvo_browser::win::limits

namespace talvo_browser::win::menu {
void on_context_menu(app::AppState&, app::AppEvent::ContextMenu&) {}
void show_context_menu(app::AppState&, app::AppEvent::ContextMenuProbed&) {}
}  // namespace talvo_browser::win::menu
