/*
 * Finishes the drag of a window that carries a single tab. drop_torn_tab polls while the mouse
 * button is held; on release it ranks the windows by focus, finds the first whose tab strip lies
 * under the pointer, and moves the tab there with the same take out, activate, put in sequence as
 * other moves. The emptied window is closed last. When no strip is hit, the dragged window simply
 * stays where it was left.
 */
#include "win/app/windows/tab_drop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "core/log/log.h"
#include "win/app/chrome/window_requests.h"
#include "win/app/windows/moves.h"
#include "win/multiwin/multiwin.h"
#include "win/app/windows/close.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLog = "talvo_browser::win::multiwin";
constexpr double kStripMax = 46.0;
constexpr auto kDragPoll = 60ms;

const BrowserWindow* find_window(const AppState& app, WindowId id) {
  if (app.window.window_id == id) return &app.window;
  for (const BrowserWindow& w : app.windows) {
    if (w.window_id == id) return &w;
  }
  return nullptr;
}

// Every window id, the most recently focused first; those never focused last.
std::vector<WindowId> by_focus(const AppState& app) {
  std::vector<WindowId> ids{app.window.window_id};
  for (const BrowserWindow& w : app.windows) ids.push_back(w.window_id);
  // A window's rank is its position in focus_order, where later means more recent. With
  // focus_order {3, 1} and ids {1, 2, 3} the result is 1, 3, 2, as window 2 ranks -1. The stable
  // sort keeps windows of equal rank in their listed order.
  auto rank = [&](WindowId id) -> std::ptrdiff_t {
    auto it = std::ranges::find(app.focus_order, id);
    if (it == app.focus_order.end()) return -1;
    return it - app.focus_order.begin();
  };
  std::ranges::stable_sort(ids, [&](WindowId a, WindowId b) { return rank(a) > rank(b); });
  return ids;
}

}  // namespace

bool over_tab_strip(platform::PhysicalPoint point, const platform::Window& window, double scale, double left_inset,
                    double top_inset, bool vertical) {
  if (!window.visible() || window.minimized()) return false;
  const platform::PhysicalPoint origin = window.client_origin();
  const platform::PhysicalSize client = window.client_size();
  // The zone starts as the whole client area in physical pixels and is cut to the strip. Insets
  // are logical, so they are scaled first: a top inset of 80 at scale 1.5 is capped at 46 and
  // gives 69 pixels. The client size bounds the result.
  platform::PhysicalRect zone{origin.x, origin.y, client.width, client.height};
  if (vertical) {
    zone.width = std::min(trunc_i32(left_inset * scale), client.width);
  } else {
    zone.height = std::min(trunc_i32(std::min(top_inset, kStripMax) * scale), client.height);
  }
  return zone.contains(point);
}

std::optional<WindowId> window_under_point(const AppState& app, std::span<const WindowId> ids, WindowId source,
                                           platform::PhysicalPoint point, bool vertical) {
  // Strips can overlap on screen and the first hit wins, so the caller's order decides;
  // drop_torn_tab passes the most recently focused first.
  for (WindowId id : ids) {
    if (id == source) continue;
    const BrowserWindow* w = find_window(app, id);
    // Only a normal window takes a tab: a quick view closes as soon as it loses the foreground,
    // and a tab dropped there would go with it.
    if (w == nullptr || !w->main_window || w->window_kind != WindowKind::Normal) continue;
    if (over_tab_strip(point, *w->main_window, w->main_window->scale_factor(), w->insets.left, w->insets.top, vertical)) {
      return id;
    }
  }
  return std::nullopt;
}

void drop_torn_tab(AppState& app) {
  if (!app.tab_drag.active) return;
  platform::Pointer* pointer = app.services != nullptr ? &app.services->desktop.pointer() : nullptr;
  if (pointer != nullptr && pointer->primary_held()) {
    // The minimum keeps an earlier wake time that something else has asked for.
    app.window.wake_at = std::min(app.window.wake_at, app.clock.monotonic() + kDragPoll);
    return;
  }
  const WindowId dragged = app.tab_drag.window;
  // Cleared before the early returns, so one release is handled once whatever the outcome. The
  // window id is read out first.
  app.tab_drag = {};
  const BrowserWindow* source = find_window(app, dragged);
  // The window may have closed, or gained or lost tabs, since the drag began; then there is no
  // single tab to hand over.
  if (source == nullptr || source->tabs.tabs().size() != 1) return;
  const std::uint64_t tab = source->tabs.tabs().front().id;
  const platform::PhysicalPoint point =
      pointer != nullptr ? pointer->position().value_or(platform::PhysicalPoint{}) : platform::PhysicalPoint{};
  const bool vertical = app.settings.tab_layout == core::settings::TabLayout::Vertical;
  const std::vector<WindowId> ids = by_focus(app);
  const std::optional<WindowId> target = window_under_point(app, ids, dragged, point, vertical);
  if (!target) return;
  std::optional<multiwin::MovedTab> moved;
  // The guard lives only for this statement: the dragged window is current while its tab is taken
  // out, and the guard is gone before activate_window switches to the target.
  if (const multiwin::CurrentWindow from(app, dragged); from) moved = multiwin::hide_moved_page(app, tab);
  if (!moved) return;
  core::log::info(kLog, "thả tab {} vào cửa sổ {}", tab, *target);
  // The window the tab is dropped on takes the focus, and with it the place of the current one.
  if (!multiwin::activate_window(app, *target)) {
    const multiwin::CurrentWindow back(app, dragged);
    multiwin::reparent_tab_page(app, std::move(*moved));  // never lose the tab: back where it was
    return;
  }
  multiwin::reparent_tab_page(app, std::move(*moved));
  multiwin::note_focus(app, *target);
  multiwin::focus_current_window(app);
  multiwin::close_window(app, dragged);
}

}  // namespace talvo_browser::win::app
