// The side panel's commands: its page's actions and the settings page's app list.

#include "core/sideapps.h"
#include "win/app/chrome/messages.h"
#include "win/state/state.h"
#include "win/commands/chrome_commands.h"
#include "win/commands/settings_commands.h"
#include "win/side/panel.h"

namespace talvo_browser::win::commands {
namespace {

using core::json::Value;

// Only a page gets the text; for a command from the shell or a popup it is dropped.
void toast(app::AppState& app, CmdSource source, std::string text) {
  if (source.kind != CmdSource::Page) return;
  app::send_to_view(app, source.view, Value{{"text", std::move(text)}, {"type", "toast"}});
}

// Marks the settings as changed and sends them out; callers alter side_apps before calling this.
void list_changed(app::AppState& app) {
  app.settings_dirty = true;
  app::broadcast_settings(app);
}

}  // namespace

// Changes the list without broadcasting or syncing views; side_app_remove adds both.
void remove_side_app(app::AppState& app, std::string_view id) {
  auto removed = std::erase_if(app.settings.side_apps, [&](const auto& a) { return a.id == id; });
  if (removed > 0) app.settings_dirty = true;
}

// For the two resize actions the app field carries no app but the word "done", which is passed on
// with the width. "resize" multiplies by the shell's zoom, so 300 at zoom 1.25 becomes 375, while
// "resizeTo" is used as given. A missing value counts as 0.
void side_panel(app::AppState& app, const core::ipc::ChromeCmdTypes::SidePanel& c) {
  const bool done = c.app == "done";
  if (c.action == "ready") {
    side::title_bar_ready(app);
  } else if (c.action == "resize") {
    side::set_width(app, c.value.value_or(0) * app.window.shell_zoom, done);
  } else if (c.action == "resizeTo") {
    side::set_width(app, c.value.value_or(0), done);
  } else {
    side::toggle_panel(app, c.action, c.app);
  }
}

void side_app_add(app::AppState& app, const core::ipc::SettingsCmdTypes::SideAppAdd& c, CmdSource source) {
  auto added = core::sideapps::add_app(c.preset, c.name, c.url, app.settings.side_apps);
  if (!added) {
    toast(app, source, std::move(added.error()));
    return;
  }
  // Copied before the entry is moved into the list, as the toast still needs the name.
  std::string name = added->name;
  app.settings.side_apps.push_back(std::move(*added));
  list_changed(app);
  side::sync_app_views(app);
  toast(app, source, "Đã ghim " + name + " vào thanh bên");
}

void side_app_remove(app::AppState& app, std::string_view id) {
  remove_side_app(app, id);
  list_changed(app);
  side::sync_app_views(app);
}

void side_app_move(app::AppState& app, const core::ipc::SettingsCmdTypes::SideAppMove& c) {
  // When move_app reports no move, nothing is marked, sent or redrawn.
  if (!core::sideapps::move_app(app.settings.side_apps, c.id, c.delta)) return;
  list_changed(app);
  app.window.ui_dirty = true;
  side::push_side_state(app);
}

}  // namespace talvo_browser::win::commands
