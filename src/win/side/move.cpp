// Where the panel's views stand: moving them into the window that opens the panel, placing
// them there, and the list changes and the autoload that add or remove views.

#include <algorithm>
#include <vector>

#include "core/log/log.h"
#include "win/app/chrome/layout.h"
#include "win/state/state.h"
#include "win/content/content_view.h"
#include "win/multiwin/multiwin.h"
#include "win/side/panel.h"

namespace talvo_browser::win::side {
namespace {

void hide_title_bar(platform::WebView& view) { view.set_visible(false); }

}  // namespace

// Brings the title bar and the app views under the current window and makes it the host. Without a
// native window to move to, nothing changes and the old host stays. It shows nothing itself: the
// views are left hidden for layout_panel.
void move_title_bar(app::AppState& app) {
  app::SidePanel& side = app.side;
  const app::WindowId current = app.window.window_id;
  if (side.host_window == current) return;
  platform::Window* target = app.window.main_window.get();
  if (target == nullptr) return;
  if (side.title_bar) {
    hide_title_bar(*side.title_bar);
    if (Result<void> moved = side.title_bar->reparent(*target); !moved) {
      core::log::warn(kLogTarget, "thanh bên: không chuyển được thanh tiêu đề sang cửa sổ này: {}",
                      moved.error().chain_form());
      // A title bar that cannot move is given up and make_title_bar builds another on the next
      // opening. page_ready and last_sent describe the lost page, so they go with it.
      side.title_bar.reset();
      side.page_ready = false;
      side.last_sent.clear();
    }
  }
  // unload_app erases from side.apps, which must not happen while the loop walks it, so failures
  // are gathered first.
  std::vector<std::string> failed;
  for (auto& [id, record] : side.apps) {
    content::hide_view(record.view);
    if (!record.view.web) continue;
    if (Result<void> moved = record.view.web->reparent(*target); !moved) {
      core::log::warn(kLogTarget, "thanh bên: không chuyển được {} sang cửa sổ này: {}", id, moved.error().chain_form());
      failed.push_back(id);
    }
  }
  // Done while host_window still names the old window: if the open app is among the failures,
  // close_panel lays out that window.
  for (const std::string& id : failed) unload_app(app, id);
  const app::WindowId old = side.host_window;
  // The host changes before the old window is laid out, because checks like the one in
  // layout_panel compare it with the current window. If the old window no longer exists, the guard
  // is false and its layout is skipped.
  side.host_window = current;
  if (const multiwin::CurrentWindow before(app, old); before) {
    app::relayout(app);
    app.window.ui_dirty = true;
  }
}

// The window taking over must already be current; with the closing one still current,
// move_title_bar returns at once and the panel stays.
void hand_over_panel(app::AppState& app, std::uint32_t closing) {
  if (app.side.host_window != closing) return;
  move_title_bar(app);
  app::relayout(app);
  app.window.ui_dirty = true;
  push_side_state(app);
}

void layout_panel(app::AppState& app) {
  app::SidePanel& side = app.side;
  if (side.host_window != app.window.window_id) return;
  const bool shown = app::side_panel_shown(app);
  const PanelRects rects = panel_rects(app::client_size(app), app.window.insets, app.settings.side_panel_width);
  if (side.title_bar) {
    if (shown) {
      side.title_bar->set_bounds(rects.title_bar);
      side.title_bar->set_visible(true);
    } else {
      hide_title_bar(*side.title_bar);
    }
  }
  for (auto& [id, record] : side.apps) {
    // Only the open app's view is shown; other loaded apps keep their views, hidden.
    if (shown && side.open == id) {
      content::show_view_at(record.view, rects.app_view);
    } else if (record.view.visible || (record.view.web && record.view.web->visible())) {
      content::hide_view(record.view);
    }
  }
}

void sync_app_views(app::AppState& app) {
  // Ids are collected first because unloading changes the map being read.
  std::vector<std::string> gone;
  for (const auto& [id, record] : app.side.apps) {
    const bool kept = std::ranges::any_of(app.settings.side_apps, [&](const auto& a) { return a.id == id; });
    if (!kept) gone.push_back(id);
  }
  for (const std::string& id : gone) unload_app(app, id);
  // Unloading the open app has already closed the panel, so this catches an open app that is off
  // the list but has no view.
  if (app.side.open) {
    const std::string open = *app.side.open;
    const bool kept = std::ranges::any_of(app.settings.side_apps, [&](const auto& a) { return a.id == open; });
    if (!kept) close_panel(app);
  }
  app.window.ui_dirty = true;
  push_side_state(app);
}

void autoload(app::AppState& app) {
  app::SidePanel& side = app.side;
  if (side.autoloaded) return;
  // Set before the setting is read, so turning autoload on later does not load anything through
  // this call.
  side.autoloaded = true;
  if (!app.settings.side_autoload) return;
  // open_app creates its views in the current window, so the main one is made current for the
  // whole pass.
  const multiwin::CurrentWindow main(app, multiwin::main_window(app));
  if (!main) return;
  if (!app.safe_mode) {
    move_title_bar(app);
    std::vector<std::string> ids;
    for (const auto& a : app.settings.side_apps) ids.push_back(a.id);
    // An app that fails to open does not hold up the ones after it.
    for (const std::string& id : ids) (void)open_app(app, id);
    layout_panel(app);
    app.window.ui_dirty = true;
    push_side_state(app);
  }
}

}  // namespace talvo_browser::win::side
