// Opening and closing the panel, and the life of the app views.

#include <algorithm>

#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/profiles.h"
#include "win/app/chrome/chrome_windows.h"
#include "win/app/chrome/settings.h"
#include "win/app/tabs/content_views.h"
#include "win/app/extensions/extensions.h"
#include "win/app/chrome/layout.h"
#include "win/app/popups/popup.h"
#include "win/app/tabs/tabs.h"
#include "win/app/chrome/theme.h"
#include "win/app/chrome/ui_pages.h"
#include "win/content/content_view.h"
#include "win/content/page_config.h"
#include "win/media/media.h"
#include "win/multiwin/multiwin.h"
#include "win/side/panel.h"
#include "win/state/state.h"

namespace talvo_browser::win::side {
namespace {

// Runs the side panel's life: choosing the app to show, building the title bar and the app views,
// and taking them down again. All of it works on one shared record, app.side, where the open app's
// id is separate from the map of live views. Closing therefore clears only the id and keeps the
// views for the next opening, while unloading removes a view from the map. Opening builds the
// title bar, then the app's view, and records the app as open only when both exist. State changes
// end in a relayout where the geometry moves and a push to the title bar.
constexpr platform::LogicalRect kTitleBarStart{0, 0, 10, 10};

// The pointer goes into the settings' own list, so it holds only while that list is unchanged.
const core::settings::SideApp* listed(const app::AppState& app, std::string_view id) {
  auto found = std::ranges::find_if(app.settings.side_apps, [&](const auto& a) { return a.id == id; });
  return found != app.settings.side_apps.end() ? &*found : nullptr;
}

void changed(app::AppState& app) {
  app.window.ui_dirty = true;
  push_side_state(app);
}

void open_sidebar_settings(app::AppState& app) {
  auto address = core::omnibox::resolve_input(kSidebarSettingsUrl, app.settings.search_engine);
  if (address) (void)app::open_tab(app, *address, app::active_tab_profile(app), false, std::nullopt, true);
}

bool make_title_bar(app::AppState& app) {
  app::SidePanel& side = app.side;
  if (side.title_bar) return true;
  // Starting as a failure lets a missing environment or window take the same logged exit as a
  // failed creation.
  Result<std::unique_ptr<platform::WebView>> made = fail("không có môi trường giao diện");
  if (app.environment && app.window.main_window) {
    platform::WebViewOptions o = app::chrome_view_options(kSidePanelUrl, app.windows11, kTitleBarStart);
    o.observer = app::chrome_observer(app.proxy, app.window.window_id, app::ChromePage::Side);
    o.renderer_of = app.window.shell_view.get();
    made = app.environment->create_view(*app.window.main_window, std::move(o));
  }
  if (!made) {
    core::log::error(kLogTarget, "không tạo được thanh tiêu đề của thanh bên: {}", made.error().chain_form());
    return false;
  }
  side.title_bar = std::move(*made);
  // The new page has not reported ready and has received nothing. Clearing last_sent keeps a state
  // equal to the old page's last one from being skipped as already sent.
  side.page_ready = false;
  side.last_sent.clear();
  return true;
}

// The app's view goes: its media entry and its icon are forgotten.
void drop_view(app::AppState& app, std::string_view id, bool with_icon) {
  auto found = app.side.apps.find(id);
  if (found == app.side.apps.end()) return;
  const std::uint64_t view_id = found->second.view_id;
  // The extracted node keeps the view alive until this function returns, while lookups in the map
  // already miss it during the media cleanup.
  auto node = app.side.apps.extract(found);
  media::forget_tab_media(app, view_id);
  // A reload passes false here, so the icon stays while the view is rebuilt.
  if (with_icon && app.images) {
    std::lock_guard lock(app.images->lock);
    app.images->favicons.erase(view_id);
  }
}

void reload_open_app(app::AppState& app) {
  app::SidePanel& side = app.side;
  if (!side.open) return;
  const std::string id = *side.open;
  auto found = side.apps.find(id);
  if (found != side.apps.end() && !found->second.crashed && !found->second.hung) {
    content::reload(found->second.view);
  } else {
    // The dead entry must go first: open_app returns at once for an id still in the map and would
    // build nothing.
    drop_view(app, id, false);
    // The new view is parented to app.window, so the panel's host window has to be the current
    // one, whichever window asked for the reload.
    if (const multiwin::CurrentWindow host(app, side.host_window); host && open_app(app, id)) app::relayout(app);
  }
  changed(app);
}

void pop_out(app::AppState& app) {
  app::SidePanel& side = app.side;
  if (!side.open) return;
  std::string address;
  if (auto found = side.apps.find(*side.open); found != side.apps.end() && found->second.view.web) {
    address = found->second.view.web->url();
  }
  // The live page's address wins, so the tab continues where the user was. An empty or non-web
  // address falls back to the app's configured one; an app no longer listed gives an empty string,
  // and the panel then closes without a tab.
  if (!address.starts_with("http")) {
    const core::settings::SideApp* entry = listed(app, *side.open);
    address = entry != nullptr ? entry->url : std::string();
  }
  close_panel(app);
  if (!address.empty()) open_link_as_tab(app, address);
}

}  // namespace

void toggle_panel(app::AppState& app, std::string_view action, const std::optional<std::string>& app_id) {
  app::SidePanel& side = app.side;
  if (action == "open") {
    open_panel(app, app_id.value_or(""));
  } else if (action == "toggle") {
    // A panel open in another window counts as not open here, so toggling brings it over instead
    // of closing it.
    if (!side.open || side.host_window != app.window.window_id) {
      open_panel(app, app_id.value_or(""));
    } else {
      close_panel(app);
    }
  } else if (action == "close") {
    if (side.open) close_panel(app);
  } else if (action == "reload") {
    reload_open_app(app);
  } else if (action == "unload") {
    if (app_id) {
      unload_app(app, *app_id);
    } else if (side.open) {
      unload_app(app, std::string(*side.open));
    }
  } else if (action == "popOut") {
    pop_out(app);
  } else if (action == "width") {
    app::set_setting(app, "sidePanelWidth", core::json::Value(next_preset_width(app.settings.side_panel_width)));
  } else if (action == "settings") {
    open_sidebar_settings(app);
  }
}

void open_panel(app::AppState& app, std::string_view app_id) {
  if (app.safe_mode) return;
  const auto& list = app.settings.side_apps;
  std::string id;
  // Falls through from the requested app to the last used, then the first listed. With an empty id
  // and a last app since removed from the list, the first one opens.
  if (listed(app, app_id) != nullptr) {
    id = std::string(app_id);
  } else if (listed(app, app.settings.side_last_app) != nullptr) {
    id = app.settings.side_last_app;
  } else if (!list.empty()) {
    id = list.front().id;
  } else {
    open_sidebar_settings(app);
    return;
  }
  app::hide_popup(app);
  // Existing views move before anything is built, since open_app accepts a view it finds in the
  // map without checking its window.
  move_title_bar(app);
  if (!make_title_bar(app)) return;
  if (!open_app(app, id)) return;
  // Set only after both steps succeeded, so a failed opening leaves the previously open app
  // recorded, and before relayout, which needs to know what to show.
  app.side.open = id;
  if (id != app.settings.side_last_app) {
    app.settings.side_last_app = id;
    app.settings_dirty = true;
  }
  app::relayout(app);
  changed(app);
}

void close_panel(app::AppState& app) {
  app::SidePanel& side = app.side;
  side.open.reset();
  side.focused_last = false;
  // The room is given back in the window that held the panel, which may not be the current one;
  // changed() below then marks the current window.
  if (const multiwin::CurrentWindow host(app, side.host_window); host) {
    app::relayout(app);
    app.window.ui_dirty = true;
  }
  changed(app);
}

bool open_app(app::AppState& app, std::string_view app_id) {
  app::SidePanel& side = app.side;
  if (side.apps.contains(app_id)) return true;
  const core::settings::SideApp* entry = listed(app, app_id);
  if (entry == nullptr) return false;
  const std::string id = entry->id;
  const std::string name = entry->name;
  // Ids start one above the base: counter 0 gives base + 1, the next base + 2. The counter
  // advances before creation, so a failed attempt uses up its id and a rebuilt app gets a new one.
  const std::uint64_t view_id = kSideViewIdBase + 1 + side.view_counter;
  side.view_counter += 1;
  const std::string profile = core::profiles::default_profile_id(app.profiles);

  content::ContentViewRequest request;
  request.profile_name = "talvo-" + profile;
  request.address = entry->url;
  request.page_helper_script = content::page_helper_script(app::content_view_options(app));
  request.download_folder = app.settings.download_dir;
  request.bounds = panel_rects(app::client_size(app), app.window.insets, app.settings.side_panel_width).app_view;
  request.tab_id = view_id;
  request.colour_scheme = app.settings.theme;
  request.is_private = false;
  request.save_passwords = app.settings.save_passwords;
  request.autofill = app.settings.autofill;
  request.tracking_prevention = app.settings.tracking_prevention;
  request.dialogs = app.services != nullptr ? &app.services->dialogs : nullptr;

  auto environment = app::profile_environment(app, profile, false);
  Result<content::ContentView> made = fail("không có môi trường WebView2");
  if (environment && app.window.main_window) {
    made = content::create_content_view(*app.window.main_window, *environment, std::move(request), app.proxy,
                                        app.content);
  }
  if (!made) {
    core::log::error(kLogTarget, "thanh bên: không mở được {}: {}", name, made.error().chain_form());
    return false;
  }
  SideAppView record;
  record.view = std::move(*made);
  if (record.view.web) record.view.web->set_background(app::page_background(app.settings.theme, *app.window.main_window));
  // Stays hidden until a layout places it, so an app can load in the background without covering
  // the page.
  content::hide_view(record.view);
  core::log::info(kLogTarget, "thanh bên: mở {}", name);
  record.view_id = view_id;
  record.url = entry->url;
  record.loading = true;
  side.apps.insert_or_assign(id, std::move(record));
  app::sync_extensions(app, profile);
  return true;
}

void unload_app(app::AppState& app, std::string_view app_id) {
  // Own copy, because the argument may view a string that drop_view or close_panel destroys.
  const std::string id(app_id);
  if (app.side.apps.contains(id)) {
    drop_view(app, id, true);
    core::log::info(kLogTarget, "thanh bên: đã tắt {}", id);
  }
  if (app.side.open == id) close_panel(app);
  changed(app);
}

void open_link_as_tab(app::AppState& app, std::string_view url) {
  // The loop has routed the panel's own events to its window already; a pop-out sent from
  // another window's shell still opens there. When that window is gone, the current one takes it.
  (void)multiwin::activate_window(app, app.side.host_window);
  // App views are created in the default profile, so their links open there too, whatever profile
  // the active tab uses.
  app::open_tab(app, std::string(url), core::profiles::default_profile_id(app.profiles), false, std::nullopt, true);
}

content::ContentView* focused_app_view(app::AppState& app) {
  app::SidePanel& side = app.side;
  if (!side.focused_last || !side.open || side.host_window != app.window.window_id) return nullptr;
  auto found = side.apps.find(*side.open);
  // Points into the app map: valid only until that app's view is dropped.
  return found != side.apps.end() && found->second.view.web ? &found->second.view : nullptr;
}

}  // namespace talvo_browser::win::side
