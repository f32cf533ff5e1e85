/*
 * Keeps one window record inline in the application state and the others in a parked list, and
 * moves whole records between the two when the current window changes. An address therefore does
 * not belong to a window: after an activation the inline record describes a different one, so code
 * that must follow a window keeps its id. Lookups try the inline record first and then the parked
 * list. The focus order is a separate list of ids that may name closed windows, so its readers
 * check each id against the live records.
 */
#include "win/multiwin/multiwin.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

#include "core/log/log.h"

namespace talvo_browser::win::multiwin {
namespace {

const app::BrowserWindow* find_window(const app::AppState& app, WindowId id) {
  if (app.window.window_id == id) return &app.window;
  for (const app::BrowserWindow& w : app.windows) {
    if (w.window_id == id) return &w;
  }
  return nullptr;
}

bool is_normal(const app::BrowserWindow& w) { return w.window_kind == app::WindowKind::Normal; }

}  // namespace

// With D current and [A, B, C] parked, activating A moves C into A's slot, makes A current and
// appends D, which leaves [C, B, D]. Parked order is thus no record of age or use.
bool activate_window(app::AppState& app, WindowId id) {
  if (app.window.window_id == id) return true;
  auto it = std::find_if(app.windows.begin(), app.windows.end(), [&](const auto& w) { return w.window_id == id; });
  if (it == app.windows.end()) return false;
  app::BrowserWindow target = std::move(*it);
  // When the target is already the last one, this test keeps the emptied record from being
  // move-assigned to itself.
  if (it != app.windows.end() - 1) *it = std::move(app.windows.back());
  app.windows.pop_back();
  std::swap(app.window, target);
  app.windows.push_back(std::move(target));
  return true;
}

bool activate_window_of_tab(app::AppState& app, std::uint64_t tab) {
  const WindowOfView where = window_of_tab(app, tab);
  return where.found && activate_window(app, where.window);
}

// Members are initialised in the order the class declares them, so before_ reads the current id
// before the activation in made_ changes it. Declaring made_ earlier would make the guard restore
// the wrong window.
CurrentWindow::CurrentWindow(app::AppState& app, WindowId id)
    : app_(app), before_(app.window.window_id), id_(id), made_(activate_window(app, id)) {}

// If the earlier window was closed meanwhile, the last activation finds nothing and the window
// current at that point stays.
CurrentWindow::~CurrentWindow() {
  if (!made_) return;
  // The window made current may have been closed inside; any other swap left behind means a
  // caller changed the current window without a guard of its own.
  const bool swapped_away = app_.window.window_id != id_ && find_window(app_, id_) != nullptr;
  // Logged ahead of the assert, which stops the program in builds that check it and does nothing
  // under NDEBUG.
  if (swapped_away) core::log::error("talvo_browser::win::multiwin", "cửa sổ hiện tại bị đổi sang {} trong khi giữ cửa sổ {}", app_.window.window_id, id_);
  assert(!swapped_away);
  (void)activate_window(app_, before_);
}

std::vector<WindowId> window_ids(const app::AppState& app) {
  std::vector<WindowId> ids{app.window.window_id};
  for (const app::BrowserWindow& w : app.windows) ids.push_back(w.window_id);
  return ids;
}

app::BrowserWindow* window_by_id(app::AppState& app, WindowId id) {
  return const_cast<app::BrowserWindow*>(find_window(app, id));
}

void note_focus(app::AppState& app, WindowId id) {
  // Set before the kind test, so a small window counts for last_focused_window but not for
  // normal_window.
  app.last_focused = id;
  if (const app::BrowserWindow* w = find_window(app, id); w != nullptr && !is_normal(*w)) return;
  // Erasing first keeps an id in the list once: focusing 1 in [1, 2, 3] gives [2, 3, 1].
  std::erase(app.focus_order, id);
  app.focus_order.push_back(id);
}

std::optional<WindowId> normal_window(const app::AppState& app) {
  // Read from the back, the most recent focus comes first; ids of closed windows are passed over,
  // not removed.
  for (auto it = app.focus_order.rbegin(); it != app.focus_order.rend(); ++it) {
    if (const app::BrowserWindow* w = find_window(app, *it); w != nullptr && is_normal(*w)) return *it;
  }
  if (is_normal(app.window)) return app.window.window_id;
  for (const app::BrowserWindow& w : app.windows) {
    if (is_normal(w)) return w.window_id;
  }
  return std::nullopt;
}

WindowId main_window(const app::AppState& app) { return normal_window(app).value_or(app.window.window_id); }

WindowId last_focused_window(const app::AppState& app) {
  if (app.last_focused && find_window(app, *app.last_focused) != nullptr) return *app.last_focused;
  return main_window(app);
}

WindowOfView window_of_tab(const app::AppState& app, std::uint64_t view_id) {
  if (view_id >= side::kSideViewIdBase) {
    const WindowId host = app.side.host_window;
    return {find_window(app, host) != nullptr, host};
  }
  if (app.window.tabs.find(view_id) != nullptr) return {true, app.window.window_id};
  for (const app::BrowserWindow& w : app.windows) {
    if (w.tabs.find(view_id) != nullptr) return {true, w.window_id};
  }
  return {};
}

const core::tabs::Tab* tab_by_id(const app::AppState& app, std::uint64_t tab_id) {
  if (const core::tabs::Tab* t = app.window.tabs.find(tab_id)) return t;
  for (const app::BrowserWindow& w : app.windows) {
    if (const core::tabs::Tab* t = w.tabs.find(tab_id)) return t;
  }
  return nullptr;
}

content::ContentView* webview_by_id(app::AppState& app, std::uint64_t view_id) {
  auto in = [&](app::BrowserWindow& w) -> content::ContentView* {
    auto found = w.views.find(view_id);
    return found != w.views.end() ? &found->second : nullptr;
  };
  if (content::ContentView* v = in(app.window)) return v;
  for (app::BrowserWindow& w : app.windows) {
    if (content::ContentView* v = in(w)) return v;
  }
  return nullptr;
}

void mark_all_windows(app::AppState& app) {
  for_each_window(app, [](app::BrowserWindow& w) { w.ui_dirty = true; });
}

void new_window(app::AppState& app, app::WindowRequest request) {
  app.window_requests.push_back(std::move(request));
  app.window.wake_at = app.clock.monotonic();
}

}  // namespace talvo_browser::win::multiwin
