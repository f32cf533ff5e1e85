// Stand-ins for the operations of other parts that the command handling calls, until their
// owners land (docs/stand-ins.md). Each does the least the commands need and notes its call.

#include <cmath>

#include "core/ipc/scripts.h"
#include "core/omnibox.h"
#include "core/profiles.h"
#include "win/app/layout.h"
#include "win/app/messages.h"
#include "win/app/popup.h"
#include "win/app/tabs.h"
#include "win/app/theme.h"
#include "win/app/workers.h"
#include "win/commands/standin_calls.h"
#include "win/content/page_config.h"
#include "win/limits/limits.h"
#include "win/multiwin/multiwin.h"
#include "win/tasks/actions.h"

namespace talvo_browser::win::commands {

std::vector<std::string>& standin_calls() {
  static std::vector<std::string> calls;
  return calls;
}

}  // namespace talvo_browser::win::commands

namespace talvo_browser::win::app {
namespace {

void note(std::string call) { commands::standin_calls().push_back(std::move(call)); }

void send_to_internal_tabs(AppState& app, const BrowserWindow& w, const core::json::Value& message) {
  for (const core::tabs::Tab& tab : w.tabs.tabs()) {
    if (is_internal_page(tab.url)) send_to_view(app, tab.id, message);
  }
}

}  // namespace

// ---- Messages to pages.

bool is_internal_page(std::string_view url) { return core::omnibox::is_internal_url(url); }

void send_to_view(AppState& app, std::uint64_t view_id, const core::json::Value& message) {
  content::ContentView* view = multiwin::webview_by_id(app, view_id);
  if (view == nullptr || !view->web) return;
  view->web->execute_script(core::ipc::page_call_script<core::ipc::PageFunction::Receive>(message));
}

void send_to_shell(AppState& app, const core::json::Value& message) {
  if (app.window.shell_view) app.window.shell_view->execute_script(core::ipc::receive_script(message));
}

void broadcast_to_internal_pages(AppState& app, const core::json::Value& message) {
  send_to_internal_tabs(app, app.window, message);
  for (std::size_t i = 0; i < app.windows.size(); ++i) send_to_internal_tabs(app, app.windows[i], message);
}

// ---- Layout.

platform::LogicalSize client_size(const AppState& app) {
  if (!app.window.main_window) return {};
  const double scale = app.window.main_window->scale_factor();
  const auto size = app.window.main_window->client_size();
  const double s = scale > 0 && std::isfinite(scale) ? scale : 1.0;
  return {size.width / s, size.height / s};
}

std::uint32_t float_chrome_height(const AppState&) { return 0; }
void sync_float_chrome(AppState&) { note("syncFloatChrome"); }
void relayout(AppState&) { note("relayout"); }
void toggle_fullscreen(AppState&) { note("toggleFullscreen"); }

// ---- Popup layer, theme and glass.

void hide_popup(AppState& app) {
  note("hidePopup");
  if (!app.window.popup.open) return;
  app.window.popup.open = false;
  app.window.popup.shown = false;
  if (app.window.popup_window) app.window.popup_window->hide();
}

void apply_theme(AppState&) { note("applyTheme"); }
void apply_glass(AppState&) { note("applyGlass"); }

// ---- Tabs.

std::uint64_t open_tab(AppState& app, std::optional<std::string> address, std::optional<std::string> profile,
                       bool incognito, std::optional<std::uint64_t> opener, bool activate) {
  const std::string url = address.value_or(core::omnibox::internal_page_url("newtab"));
  const std::string who = profile.value_or(core::profiles::default_profile_id(app.profiles));
  const std::uint64_t id = app.window.tabs.open(who, incognito, url, opener, activate);
  app.window.ui_dirty = true;
  app.session_dirty = true;
  return id;
}

void activate_tab(AppState& app, std::uint64_t tab) {
  if (app.window.tabs.activate(tab)) app.window.ui_dirty = true;
}

void open_address(AppState& app, std::string_view page) {
  open_tab(app, core::omnibox::internal_page_url(page), std::nullopt, false, std::nullopt, true);
}

void close_tab(AppState& app, std::uint64_t tab) {
  if (!app.window.tabs.close(tab)) return;
  tasks::end_closed_tab_renderer(app, tab);
  app.window.views.erase(tab);
  app.window.ui_dirty = true;
  app.session_dirty = true;
}

void open_tab_in_profile(AppState& app, std::optional<std::string> profile) {
  open_tab(app, std::nullopt, profile, !profile.has_value(), std::nullopt, true);
}

void navigate_active_tab(AppState& app, std::string_view address) {
  const auto active = app.window.tabs.active();
  if (!active || !app.window.tabs.update_tab(*active, [&](core::tabs::Tab& t) { t.url = std::string(address); })) {
    open_tab(app, std::string(address), std::nullopt, false, std::nullopt, true);
    return;
  }
  if (auto it = app.window.views.find(*active); it != app.window.views.end() && it->second.web) {
    (void)it->second.web->navigate(address);
  }
  app.window.ui_dirty = true;
  app.session_dirty = true;
}

// ---- Worker starts.

std::optional<std::vector<NewsItem>> refresh_news(AppState& app, bool force) {
  note(force ? "refreshNews force" : "refreshNews");
  if (app.news && !force) return app.news->items;
  return std::nullopt;
}

void start_filter_update(AppState&, bool download, bool force) {
  note(std::string("startFilterUpdate") + (download ? " download" : "") + (force ? " force" : ""));
}

void start_update_check(AppState&, bool manual) { note(manual ? "startUpdateCheck manual" : "startUpdateCheck"); }

content::ContentViewOptions content_view_options(const AppState& app) {
  content::ContentViewOptions options;
  options.inset = float_chrome_height(app);
  return options;
}

}  // namespace talvo_browser::win::app

namespace talvo_browser::win::limits {

void apply_settings(app::AppState&, std::string_view host) { commands::standin_calls().push_back("limitsApply " + std::string(host)); }

}  // namespace talvo_browser::win::limits
