/*
 * Closes one of several windows that share a single AppState, where app.window is the current
 * window and app.windows holds the parked ones. Closing a window by id first makes it current and
 * then takes the same path as closing the current one. That path either asks the program to quit
 * or saves the tabs, switches to another window, takes the now parked record out of the list and
 * tears it down. The close hooks run between these last steps, so their order decides what each
 * hook can still reach.
 */
#include "win/app/windows/close.h"

#include <algorithm>
#include <vector>

#include "core/log/log.h"
#include "core/omnibox.h"
#include "win/app/popups/popup.h"
#include "win/state/state.h"
#include "win/app/tabs/tab_life.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::multiwin {
namespace {

constexpr std::string_view kLog = "talvo_browser::win::multiwin";
constexpr std::size_t kClosedTabsKept = 25;

bool exists(const app::AppState& app, WindowId id) {
  if (app.window.window_id == id) return true;
  return std::ranges::any_of(app.windows, [&](const app::BrowserWindow& w) { return w.window_id == id; });
}

bool normal(const app::BrowserWindow& w) { return w.window_kind == app::WindowKind::Normal; }

void remember_tabs(app::AppState& app) {
  if (app.window.window_kind == app::WindowKind::Peek) return;
  for (const core::tabs::Tab& tab : app.window.tabs.tabs()) {
    if (tab.incognito || tab.url.empty() || core::omnibox::internal_page_name(tab.url) == "newtab") continue;
    app.closed_tabs.push_back({tab.profile, tab.url, false});
  }
  // The oldest entries sit at the front: 24 kept plus 3 new make 27, so the first 2 are erased.
  if (app.closed_tabs.size() > kClosedTabsKept) {
    app.closed_tabs.erase(app.closed_tabs.begin(), app.closed_tabs.end() - kClosedTabsKept);
  }
}

void forget_tabs(app::AppState& app) {
  // The ids are copied first, so a hook that changes the tab list cannot invalidate the iteration.
  std::vector<std::uint64_t> ids;
  for (const core::tabs::Tab& tab : app.window.tabs.tabs()) ids.push_back(tab.id);
  for (std::uint64_t id : ids) app::run_forget_hooks(app, id);
}

// Our windows never destroy their web views: the views go first, then the windows.
void tear_down(app::BrowserWindow& w) {
  if (w.main_window) w.main_window->hide();
  w.views.clear();
  w.popup_view.reset();
  w.shell_view.reset();
  w.popup_window.reset();
  w.float_window.reset();
  w.main_window.reset();
}

}  // namespace

void close_window(app::AppState& app, WindowId id) {
  if (const CurrentWindow closing(app, id); closing) close_current_window(app);
}

void close_current_window(app::AppState& app) {
  app.close_requested = false;
  const bool has_other_normal = std::ranges::any_of(app.windows, normal);
  // Parked quick views do not keep the program running: a normal window with only those beside it
  // quits here, and nothing is torn down.
  if (app.windows.empty() || (normal(app.window) && !has_other_normal)) {
    app.quit = true;
    return;
  }
  const WindowId closing = app.window.window_id;

  // Ids are collected before closing, because each close_window call erases from app.windows and
  // may reorder it.
  std::vector<WindowId> peeks;
  for (const app::BrowserWindow& w : app.windows) {
    if (w.window_kind == app::WindowKind::Peek && w.origin_window == closing) peeks.push_back(w.window_id);
  }
  for (WindowId id : peeks) close_window(app, id);
  if (app.window.window_id != closing) return;

  const app::WindowKind kind = app.window.window_kind;
  core::log::info(kLog, "đóng cửa sổ {} ({})", closing, app::window_kind_name(kind));
  app.peek_seen.erase(closing);
  app::hide_popup(app);
  remember_tabs(app);
  forget_tabs(app);
  if (app.tab_drag.active && app.tab_drag.window == closing) app.tab_drag = {};
  std::erase(app.focus_order, closing);

  // A quick view returns to the window it came from while that exists. If the choice is still the
  // closing window, the last parked one is taken.
  WindowId next = main_window(app);
  if (kind == app::WindowKind::Peek && exists(app, app.window.origin_window)) next = app.window.origin_window;
  if (next == closing && !app.windows.empty()) next = app.windows.back().window_id;
  if (!activate_window(app, next)) return;

  for (auto leave : window_close_hooks().on_leave) leave(app, closing);

  // Switching windows has parked the closing one, so its record is now looked up in the list.
  auto it = std::ranges::find_if(app.windows, [&](const app::BrowserWindow& w) { return w.window_id == closing; });
  if (it == app.windows.end()) return;
  app::BrowserWindow record = std::move(*it);
  // The last record fills the gap, so the list's order is not kept; the test avoids moving an
  // element onto itself.
  if (it != app.windows.end() - 1) *it = std::move(app.windows.back());
  app.windows.pop_back();

  for (auto remove : window_close_hooks().on_remove) remove(app, record);

  tear_down(record);
  note_focus(app, app.window.window_id);
  app.window.ui_dirty = true;
  app.session_dirty = true;
  for (auto gone : window_close_hooks().on_gone) gone(app);
}

}  // namespace talvo_browser::win::multiwin
