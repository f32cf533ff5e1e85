#include "win/commands/commands.h"

#include <algorithm>
#include <cmath>

#include "core/boosts.h"
#include "core/log/log.h"
#include "core/log/recent_actions.h"
#include "core/omnibox.h"
#include "core/paths/paths.h"
#include "core/text.h"
#include "win/app/start/app.h"
#include "win/state/events.h"
#include "win/app/chrome/layout.h"
#include "win/app/loop/messages.h"
#include "win/app/chrome/overview.h"
#include "win/app/popups/popup.h"
#include "win/app/loop/shortcut.h"
#include "win/state/state.h"
#include "win/app/loop/shortcut_actions.h"
#include "win/app/tabs/tab_timers.h"
#include "win/app/tabs/tabs.h"
#include "win/app/tabs/thumbnails.h"
#include "win/app/workers/update_status.h"
#include "win/app/workers/workers.h"
#include "win/commands/browsing_data.h"
#include "win/commands/extensions.h"
#include "win/commands/reading.h"
#include "win/commands/shield.h"
#include "win/downloads/commands.h"
#include "win/mediasave/mediasave.h"
#include "win/menu/context_menu.h"
#include "win/media/media.h"
#include "win/limits/limits.h"
#include "win/multiwin/moves.h"
#include "win/multiwin/multiwin.h"
#include "win/spaces/spaces.h"
#include "win/split/split.h"
#include "win/tasks/actions.h"
#include "win/tasks/report.h"
#include "win/app/start/recovery.h"
#include "win/limits/usage.h"

namespace talvo_browser::win::commands {
namespace {

using C = core::ipc::Cmd;
using core::json::Value;

constexpr std::size_t kUiErrorChars = 600;
// Where a copy that cannot update itself gets the installer.
constexpr std::string_view kUpdateDownloadPage = "https://talvo.vn/tai-ve#talvo-browser";
constexpr double kInsetMax = 4000;

bool finite(double v) { return std::isfinite(v); }

std::string cut_chars(std::string_view text, std::size_t chars) {
  std::size_t at = 0;
  for (std::size_t n = 0; at < text.size() && n < chars; ++n) {
    at = core::text::floor_char_boundary(text, at + 1);
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(text.substr(0, at));
}

void window_action(app::AppState& app, const C::Window& w) {
  platform::Window* main = app.window.main_window.get();
  if (w.action == "quit") {
    app.quit = true;
  } else if (main == nullptr) {
    return;
  } else if (w.action == "minimize") {
    main->set_minimized(true);
  } else if (w.action == "maximize") {
    main->set_maximized(!main->maximized());
  } else if (w.action == "close") {
    app.close_requested = true;
  } else if (w.action == "drag") {
    if (auto done = main->start_drag_move(); !done) {
      core::log::debug(kLogTarget, "kéo cửa sổ không được: {}", done.error().message());
    }
  } else if (w.action == "resize") {
    auto edge = platform::resize_edge_from_name(w.dir.value_or(""));
    if (!edge) return;
    if (auto done = main->start_drag_resize(*edge); !done) {
      core::log::debug(kLogTarget, "đổi cỡ cửa sổ không được: {}", done.error().message());
    }
  } else if (w.action == "fullscreen") {
    app::toggle_fullscreen(app);
  }
}

void content_insets(app::AppState& app, const C::ContentInsets& c) {
  const double scale = shell_scale(app::client_size(app).width, c.vw);
  app.window.shell_zoom = scale;
  app.window.insets = {scaled_inset(c.left, scale), scaled_inset(c.top, scale), scaled_inset(c.right, scale),
                       scaled_inset(c.bottom, scale)};
  app::relayout(app);
}

void navigate(app::AppState& app, std::string_view input) {
  if (auto address = core::omnibox::resolve_input(input, app.settings.search_engine)) {
    app::navigate_active_tab(app, *address);
  }
}

// openUrl: the text as the address bar reads it, in the current tab or a new one.
void open_url(app::AppState& app, const C::OpenUrl& c, CmdSource source) {
  auto address = core::omnibox::resolve_input(c.url, app.settings.search_engine);
  if (!address) return;
  if (c.new_tab.value_or(false)) {
    std::optional<std::string> profile = existing_profile(c.profile, app.profiles);
    if (!profile) profile = command_profile(app, source);
    app::open_tab(app, *address, profile, false, std::nullopt, true);
  } else {
    app::navigate_active_tab(app, *address);
  }
}

void new_tab(app::AppState& app, const C::NewTab& c, CmdSource source) {
  std::optional<std::string> address;
  if (c.url) address = core::omnibox::resolve_input(*c.url, app.settings.search_engine);
  bool incognito = c.incognito.value_or(false);
  std::optional<std::string> profile = existing_profile(c.profile, app.profiles);
  if (!profile && !incognito) profile = command_profile(app, source);
  app::open_tab(app, address, profile, incognito, std::nullopt, !c.background.value_or(false));
}

void new_window(app::AppState& app, const C::NewWindow& c) {
  app::WindowRequest request;
  request.kind = app::WindowRequest::Kind::NewWindow;
  request.incognito = c.incognito.value_or(false);
  multiwin::new_window(app, std::move(request));
}

void close_others(app::AppState& app, std::uint64_t keep, bool only_right) {
  auto& tabs = app.window.tabs;
  auto at = tabs.index_of(keep);
  if (!at) return;
  std::vector<std::uint64_t> closing;
  for (std::size_t i = 0; i < tabs.tabs().size(); ++i) {
    const auto& t = tabs.tabs()[i];
    if (t.id == keep || t.pinned || (only_right && i < *at)) continue;
    closing.push_back(t.id);
  }
  for (std::uint64_t id : closing) app::close_tab(app, id);
}

void tabs_changed(app::AppState& app, bool changed) {
  if (!changed) return;
  app.window.ui_dirty = true;
  app.session_dirty = true;
}

void popup_key(app::AppState& app, const C::PopupKey& c) {
  static constexpr std::array<std::string_view, 4> kKeys = {"Enter", "Escape", "ArrowUp", "ArrowDown"};
  if (std::ranges::find(kKeys, c.key) == kKeys.end() || !app.window.popup_view) return;
  app.window.popup_view->execute_script("window.__popupKey && window.__popupKey(\"" + c.key + "\");");
}

void popup_action(app::AppState& app, C::PopupAction& c) {
  if (!c.keep_open.value_or(false)) app::hide_popup(app);
  auto inner = core::ipc::cmd_from_value(std::move(c.action));
  if (!inner) {
    core::log::warn(kLogTarget, "popup action không hợp lệ: {}", inner.error().message());
    return;
  }
  if (std::holds_alternative<C::PopupAction>(inner->value)) return;
  handle_cmd(app, std::move(*inner), CmdSource::Popup);
}

void open_popup(app::AppState& app, C::Popup& c) {
  app::show_popup(app, c.kind, {c.anchor.x, c.anchor.y, c.anchor.width, c.anchor.height}, std::move(c.data),
                  c.focus.value_or(false), c.placement.value_or("below"));
}

// The popup page's size report: its device pixel ratio (the window's scale when it gives
// none) decides the page's zoom before the window is placed.
void popup_size(app::AppState& app, const C::PopupSize& c) {
  if (!app.window.popup.open || c.seq != app.window.popup.sequence) return;
  const double window_scale = app.window.main_window ? app.window.main_window->scale_factor() : 1.0;
  app.window.popup_scale = c.dpr.value_or(window_scale);
  app::place_popup(app, c.seq, c.width, c.height);
}

void allow_popups(app::AppState& app, const C::AllowPopups& c) {
  auto key = core::boosts::site_key(c.host);
  if (!key) return;
  std::vector<std::string> list = app.settings.popup_allow;
  std::erase(list, *key);
  if (c.allow) list.push_back(*key);
  if (list == app.settings.popup_allow) return;
  set_setting(app, "popupAllow", Value(list));
}

void open_blocked_popup(app::AppState& app, const C::OpenBlockedPopup& c) {
  const auto* tab = app.window.tabs.active() ? app.window.tabs.find(*app.window.tabs.active()) : nullptr;
  if (tab == nullptr || std::ranges::find(tab->popups, c.url) == tab->popups.end()) return;
  app.window.tabs.update_tab(tab->id, [&](core::tabs::Tab& t) { std::erase(t.popups, c.url); });
  app.window.ui_dirty = true;
  // A page's pop-up never opens the program's own pages.
  if (core::omnibox::leads_to_internal(c.url)) return;
  app::hide_popup(app);
  app.proxy.send(app::AppEvent{app::AppEvent::OpenInNewTab{c.url, tab->id}});
}

void news_request(app::AppState& app, const C::NewsRequest& c, CmdSource source) {
  auto items = app::refresh_news(app, c.force.value_or(false));
  if (!items || source.kind != CmdSource::Page) return;
  app::send_to_view(app, source.view, Value{{"type", "news"}, {"items", app::news_items_json(*items)}});
}

void reenable_feature(app::AppState& app, const C::ReenableFeature& c) {
  auto& s = app.settings;
  if (c.name == "tabPreviews") {
    s.tab_previews = true;
  } else if (c.name == "thumbnails") {
    s.thumbnails = true;
  } else if (c.name == "tabMemory") {
    s.tab_memory = true;
  } else if (c.name == "pageFrames") {
    s.frames_off_runtime.clear();
    app.page_frames = app::PageFrames::NotYet;
  } else {
    return;
  }
  if (app.recovery) std::erase(app.recovery->disabled, c.name);
  app.settings_dirty = true;
  app.window.ui_dirty = true;
  broadcast_settings(app);
  app::broadcast_recovery(app);
  if (c.name != "tabPreviews") tasks::request_tasks(app, std::nullopt);
}

void update_snooze(app::AppState& app) {
  app.snoozed_update = app.update.version;
  app::hide_popup(app);
  app.window.ui_dirty = true;
}

// The shortcut actions that the shell's buttons share with their keys.
constexpr std::uint8_t kReload = 10;
constexpr std::uint8_t kBack = 12;
constexpr std::uint8_t kForward = 13;
constexpr std::uint8_t kDevTools = 18;
constexpr std::uint8_t kPrint = 21;

// Every command, one case each; the compiler refuses a variant without one.
struct Dispatch {
  app::AppState& app;
  CmdSource source;

  void operator()(C::Ready&) const {
    core::log::debug(kLogTarget, "giao diện cửa sổ {} đã sẵn sàng", app.window.window_id);
    app.window.shell_ready = true;
    app.window.ui_dirty = true;
    // A page just loaded, or one that lost track of the deltas, holds no state.
    app.window.shell_sent.forget();
    app.late_start.shell_ready = true;
    app::run_late_start(app, app.clock.monotonic());
  }
  void operator()(C::ContentInsets& c) const { content_insets(app, c); }
  void operator()(C::Window& c) const { window_action(app, c); }
  void operator()(C::Shortcut& c) const {
    auto action = app::shortcut_action(c.name);
    if (action.code == app::kNoShortcutAction) return;
    app.proxy.send(
        app::AppEvent{app::AppEvent::Shortcut{std::nullopt, app.window.window_id, action.code, action.index}});
  }
  void operator()(C::NewTab& c) const { new_tab(app, c, source); }
  void operator()(C::CloseTab& c) const {
    if (multiwin::activate_window_of_tab(app, c.id)) app::close_tab(app, c.id);
  }
  void operator()(C::CloseOtherTabs& c) const { close_others(app, c.id, false); }
  void operator()(C::CloseTabsToRight& c) const { close_others(app, c.id, true); }
  void operator()(C::ActivateTab& c) const {
    if (multiwin::activate_window_of_tab(app, c.id)) app::activate_tab(app, c.id);
  }
  void operator()(C::Navigate& c) const { navigate(app, c.input); }
  void operator()(C::OpenUrl& c) const { open_url(app, c, source); }
  void operator()(C::PinTab& c) const { tabs_changed(app, app.window.tabs.set_pinned(c.id, c.pinned)); }
  void operator()(C::MoveTab& c) const { tabs_changed(app, app.window.tabs.move_tab(c.id, c.target, c.after)); }
  void operator()(C::MoveGroup& c) const {
    tabs_changed(app, app.window.tabs.move_group(c.id, c.target, c.after));
  }
  void operator()(C::NewWindow& c) const { new_window(app, c); }
  void operator()(C::Split& c) const { split::on_split_command(app, c); }
  void operator()(C::SpaceGo& c) const { spaces::go_to_space(app, c.profile, c.id); }
  void operator()(C::SpaceNew& c) const { spaces::new_space(app, c.profile, c.tab); }
  void operator()(C::SpaceEdit& c) const { spaces::edit_space(app, c.profile, c.id); }
  void operator()(C::SpaceUpdate& c) const { spaces::update_space(app, c.profile, c.id, c.name, c.color); }
  void operator()(C::SpaceDelete& c) const { spaces::delete_space(app, c.profile, c.id); }
  void operator()(C::TabToSpace& c) const { spaces::move_tab_to_space(app, c.id, c.space); }
  void operator()(C::SwitchSpace& c) const {
    // The private tabs when asked for, else the profile's; nothing without one.
    if (c.incognito.value_or(false)) {
      app::open_tab_in_profile(app, std::nullopt);
    } else if (c.profile) {
      app::open_tab_in_profile(app, *c.profile);
    }
  }
  void operator()(C::DetachTab& c) const { multiwin::detach_tab(app, c.id, true); }
  void operator()(C::MoveTabToNewWindow& c) const { multiwin::detach_tab(app, c.id, false); }
  void operator()(C::ToMainWindow&) const { multiwin::to_main_window(app); }
  void operator()(C::CreateGroup& c) const {
    tabs_changed(app, app.window.tabs.create_group(c.tab_ids, c.name, c.color).has_value());
  }
  void operator()(C::UpdateGroup& c) const {
    tabs_changed(app, app.window.tabs.update_group(c.id, c.name, c.color, c.collapsed));
  }
  void operator()(C::SetTabGroup& c) const { tabs_changed(app, app.window.tabs.set_tab_group(c.id, c.group)); }
  void operator()(C::Ungroup& c) const {
    app.window.tabs.ungroup(c.id);
    tabs_changed(app, true);
  }
  void operator()(C::CloseGroup& c) const {
    std::vector<std::uint64_t> closing;
    for (const auto& t : app.window.tabs.tabs()) {
      if (t.group == c.id) closing.push_back(t.id);
    }
    for (std::uint64_t id : closing) app::close_tab(app, id);
  }
  void operator()(C::ToggleProfileCollapsed& c) const {
    app.window.tabs.toggle_profile_collapsed(c.profile);
    tabs_changed(app, true);
  }
  void operator()(C::Popup& c) const { open_popup(app, c); }
  void operator()(C::PopupUpdate& c) const { app::update_popup(app, std::move(c.data)); }
  void operator()(C::PopupReady&) const {
    if (app.window.popup.open) app::render_popup(app);
  }
  void operator()(C::PopupSize& c) const { popup_size(app, c); }
  void operator()(C::ToShell& c) const {
    app::send_to_shell(app, Value{{"payload", std::move(c.payload)}, {"type", "popupEvent"}});
  }
  void operator()(C::PopupClose&) const { app::hide_popup(app); }
  void operator()(C::PopupKey& c) const { popup_key(app, c); }
  void operator()(C::PopupAction& c) const { popup_action(app, c); }
  void operator()(C::Overview& c) const {
    if (c.open) {
      app::enter_overview(app);
    } else {
      app::leave_overview(app, c.activate);
    }
  }
  void operator()(C::HoverTab& c) const {
    app::hover_tab(app, c.id, {c.anchor.x, c.anchor.y, c.anchor.width, c.anchor.height});
  }
  void operator()(C::HoverEnd&) const { app::hover_end(app); }
  void operator()(C::SleepTab& c) const {
    if (multiwin::activate_window_of_tab(app, c.id)) app::sleep_tab(app, c.id);
  }
  void operator()(C::OmniboxInput& c) const { app::send_to_shell(app, suggestions(app, c.text)); }
  void operator()(C::SetSetting& c) const { set_setting(app, c.key, std::move(c.value)); }
  void operator()(C::CreateProfile& c) const {
    if (!core::profiles::clean_name(c.name)) return;
    core::profiles::create_profile(app.profiles, c.name, c.color, app.clock, core::profiles::profile_folders_on_disk(app.data_dir));
    profiles_changed();
  }
  void operator()(C::UpdateProfile& c) const {
    if (core::profiles::update_profile(app.profiles, c.id, c.name, c.color)) profiles_changed();
  }
  void operator()(C::PageReady& c) const {
    if (source.kind == CmdSource::Page) page_ready(app, c.page, source.view);
  }
  void operator()(C::UpdateFilters&) const { app::start_filter_update(app, true, true); }
  void operator()(C::NewsRequest& c) const { news_request(app, c, source); }
  void operator()(C::NewtabUpload& c) const { newtab_upload(app, c.data); }
  void operator()(C::OpenBlockedPopup& c) const { open_blocked_popup(app, c); }
  void operator()(C::AllowPopups& c) const { allow_popups(app, c); }
  void operator()(C::Restart&) const {
    app.restart = true;
    app.quit = true;
  }
  void operator()(C::CheckUpdate&) const { app::start_update_check(app, true); }
  void operator()(C::UpdateDownloadPage&) const {
    app::hide_popup(app);
    app::open_tab(app, std::string(kUpdateDownloadPage), std::nullopt, false, std::nullopt, true);
  }
  void operator()(C::ExtInstallStore& c) const { ext_install_store(app, c, source); }
  void operator()(C::ExtInstallFile&) const { ext_install_file(app, source); }
  void operator()(C::ExtInstallFolder&) const { ext_install_folder(app, source); }
  void operator()(C::ExtSetEnabled& c) const { ext_set_enabled(app, c, source); }
  void operator()(C::ExtRemove& c) const { ext_remove(app, c, source); }
  void operator()(C::ExtOpen& c) const { ext_open(app, c, source); }
  void operator()(C::UiError& c) const {
    core::log::warn(kLogTarget, "lỗi giao diện ({}): {}", source.label(), cut_chars(c.message, kUiErrorChars));
  }
  void operator()(C::UiSlow& c) const { core::log::warn(kLogTarget, "giao diện chậm ({}): {} ms", source.label(), c.ms); }
  void operator()(C::UpdateSnooze&) const { update_snooze(app); }
  void operator()(C::OpenLogs&) const {
    if (app.services != nullptr) app.services->desktop.open_with_default(core::paths::logs_dir(app.data_dir).string());
  }
  void operator()(C::ReenableFeature& c) const { reenable_feature(app, c); }
  void operator()(C::RestoreCrashedSession&) const { (void)app::restore_crashed_session(app); }
  void operator()(C::ImportScan&) const { import_scan(app, source); }
  void operator()(C::ImportRun& c) const { import_run(app, c, source); }
  void operator()(C::ToggleBookmark&) const { toggle_bookmark(app); }
  void operator()(C::HistoryQuery& c) const { history_query(app, c, source); }
  void operator()(C::HistoryDelete& c) const { history_delete(app, c, source); }
  void operator()(C::HistoryClear& c) const { history_clear(app, c, source); }
  void operator()(C::BookmarksQuery&) const { bookmarks_query(app, source); }
  void operator()(C::BookmarkAdd& c) const { bookmark_add(app, c, source); }
  void operator()(C::BookmarkRemove& c) const { bookmark_remove(app, c, source); }
  void operator()(C::BookmarkRename& c) const { bookmark_rename(app, c, source); }
  void operator()(C::ToggleShield& c) const { toggle_shield(app, c.host); }
  void operator()(C::ClearSiteData& c) const { clear_site_data(app, c.id); }
  void operator()(C::HttpFallback& c) const { http_fallback(app, c.tab); }
  // Shell buttons that do what their keys do.
  void operator()(C::Back&) const { app::run_shortcut_action(app, kBack, 0); }
  void operator()(C::Forward&) const { app::run_shortcut_action(app, kForward, 0); }
  void operator()(C::Reload&) const { app::run_shortcut_action(app, kReload, 0); }
  void operator()(C::DevTools&) const { app::run_shortcut_action(app, kDevTools, 0); }
  void operator()(C::Print&) const { app::run_shortcut_action(app, kPrint, 0); }
  void operator()(C::Stop&) const { stop_active_tab(app); }
  void operator()(C::Home&) const { go_home(app); }
  void operator()(C::FocusContent&) const { app::focus_active_tab(app); }
  void operator()(C::Zoom& c) const { zoom_active_tab(app, c.delta); }
  void operator()(C::Find&) const { app::send_to_shell(app, core::json::Value{{"type", "findOpen"}}); }
  void operator()(C::FindText& c) const { find_in_active_tab(app, c); }
  void operator()(C::FindClose&) const { close_find(app); }
  void operator()(C::MuteTab& c) const {
    if (multiwin::activate_window_of_tab(app, c.id)) mute_tab(app, c.id, c.muted);
  }
  void operator()(C::ReloadTab& c) const {
    if (multiwin::activate_window_of_tab(app, c.id)) reload_tab(app, c.id);
  }
  void operator()(C::DuplicateTab& c) const {
    if (multiwin::activate_window_of_tab(app, c.id)) duplicate_tab(app, c.id);
  }
  void operator()(C::MoveTabToProfile& c) const {
    if (multiwin::activate_window_of_tab(app, c.id)) move_tab_to_profile(app, c.id, c.profile);
  }
  void operator()(C::SwitchProfile& c) const { switch_profile(app, c.profile, source); }
  void operator()(C::TasksRequest&) const {
    tasks::request_tasks(app, source.kind == CmdSource::Page ? std::optional(source.view) : std::nullopt);
  }
  void operator()(C::TaskEndProcess& c) const { tasks::end_process(app, c.pid); }
  void operator()(C::StopTab& c) const {
    if (multiwin::activate_window_of_tab(app, c.id)) tasks::stop_tab(app, c.id, c.reload.value_or(false));
  }
  void operator()(C::Media& c) const { media::media_command(app, c.action, c.id, c.value, source); }
  void operator()(C::MiniPlayer& c) const { media::mini_player_command(app, c.action); }
  void operator()(C::LimitAction& c) const {
    app::hide_popup(app);
    limits::on_limit_action(app, c.action, c.host);
  }
  void operator()(C::LimitSet& c) const {
    if (!limits::on_limit_set(app, c.host, c.minutes) && source.kind == CmdSource::Page) {
      app::send_to_view(app, source.view, limits::limit_refused_toast());
    }
  }
  void operator()(C::LimitRemove& c) const { limits::on_limit_remove(app, c.host); }
  void operator()(C::DeleteProfile& c) const { delete_profile(app, c.id); }
  void operator()(C::SetBoost& c) const { set_boost(app, c); }
  void operator()(C::RemoveBoost& c) const { remove_boost(app, c.host); }
  void operator()(C::ZapReset& c) const { zap_reset(app, c.host); }
  void operator()(C::ToggleReader&) const { toggle_reader(app); }
  void operator()(C::ZapStart&) const { zap_start(app); }
  // The shell opens the page-look panel for its active page.
  void operator()(C::OpenBoost&) const { app::send_to_shell(app, core::json::Value{{"type", "openBoost"}}); }
  void operator()(C::ClearBrowsingData& c) const { clear_browsing_data(app, c, source); }
  void operator()(C::SidePanel& c) const { side_panel(app, c); }
  void operator()(C::SideAppAdd& c) const { side_app_add(app, c, source); }
  void operator()(C::SideAppRemove& c) const { side_app_remove(app, c.id); }
  void operator()(C::SideAppMove& c) const { side_app_move(app, c); }
  void operator()(C::UsageRequest&) const {
    if (source.kind == CmdSource::Page) app::send_to_view(app, source.view, limits::usage_json(app));
  }
  void operator()(C::ContextAction& c) const { menu::run_context_item(app, c.index); }
  void operator()(C::Downloads&) const { app::open_address(app, "downloads"); }
  void operator()(C::DownloadMedia& c) const { mediasave::start(app, c.tab, c.url); }
  void operator()(C::DownloadAction& c) const { downloads::download_action(app, c.id, c.action); }
  void operator()(C::DownloadsMenu& c) const { downloads::downloads_menu(app, c.action); }
  void operator()(C::DownloadsRequest&) const {
    downloads::on_downloads_request(app, source.kind == CmdSource::Page ? std::optional(source.view) : std::nullopt);
  }
  void operator()(C::PickDownloadDir& c) const { downloads::pick_download_dir(app, c.reset.value_or(false)); }

  void profiles_changed() const {
    core::profiles::save(app.data_dir, app.profiles);
    app.window.ui_dirty = true;
    broadcast_settings(app);
  }
};

}  // namespace

double shell_scale(double client_width, std::optional<double> vw) {
  if (!vw || !finite(*vw) || *vw < 200 || !finite(client_width)) return 1.0;
  double ratio = client_width / *vw;
  if (!(ratio >= 0.5 && ratio <= 3) || std::abs(ratio - 1) < 0.03) return 1.0;
  return std::round(ratio * 100) / 100;
}

double scaled_inset(double inset, double scale) {
  double v = inset * scale;
  if (!finite(v)) return 0;
  return std::clamp(v, 0.0, kInsetMax);
}

void handle_cmd(app::AppState& app, core::ipc::Cmd cmd, CmdSource source) {
  if (admit(app, cmd, source) == Admission::Drop) return;
  if (auto note = core::ipc::cmd_breadcrumb(source.label(), cmd)) core::ipc::record_action(std::move(*note));
  std::visit(Dispatch{app, source}, cmd.value);
}

}  // namespace talvo_browser::win::commands
