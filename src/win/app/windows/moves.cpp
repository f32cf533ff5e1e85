/*
 * Moves live pages between windows and opens quick views of links. A move has three steps that
 * must keep their order: hide_moved_page empties the tab out of the current window into a
 * MovedTab, activate_window makes the target current, and reparent_tab_page puts the tab in there.
 * Since app.window stands for whichever window is current, ids and strings needed after a switch
 * are copied beforehand. New windows are not created here but queued as requests.
 */
#include "win/app/windows/moves.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "core/log/log.h"
#include "win/app/tabs/content_views.h"
#include "win/app/chrome/layout.h"
#include "win/app/popups/popup.h"
#include "win/app/tabs/tabs.h"
#include "win/app/tabs/tab_life.h"
#include "win/content/content_view.h"
#include "win/content/page_config.h"
#include "win/app/windows/close.h"
#include "win/multiwin/multiwin.h"
#include "url/url.h"

namespace talvo_browser::win::multiwin {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLog = "talvo_browser::win::multiwin";
constexpr std::size_t kPeekUrlMax = 8192;
constexpr auto kPeekGuard = 600ms;
constexpr auto kDragWake = 60ms;
constexpr double kGrabX = 150;
constexpr double kGrabY = 20;
// A page left in full screen would cover a window that no longer is.
constexpr std::string_view kExitFullscreen = "document.exitFullscreen && document.exitFullscreen()";

bool in_split(const app::AppState& app, std::uint64_t tab) {
  const auto& split = app.window.tabs.split();
  return app.settings.split_view && split && (split->a == tab || split->b == tab);
}

app::BrowserWindow* parked(app::AppState& app, WindowId id) {
  auto it = std::ranges::find_if(app.windows, [&](const app::BrowserWindow& w) { return w.window_id == id; });
  return it != app.windows.end() ? &*it : nullptr;
}

// Setting the wake time to now makes the queued request due at once instead of at the window's
// next planned wake.
void queue(app::AppState& app, app::WindowRequest request) {
  app.window_requests.push_back(std::move(request));
  app.window.wake_at = app.clock.monotonic();
}

// Converting a double outside the int32 range is undefined, so the value is clamped first: 3e9
// becomes 2147483647. NaN would pass through the clamp unchanged and is turned into 0 before it.
std::int32_t saturate(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

std::optional<MovedTab> hide_moved_page(app::AppState& app, std::uint64_t tab) {
  app::BrowserWindow& w = app.window;
  if (w.tabs.find(tab) == nullptr) return std::nullopt;

  // Full screen ends before the view is taken out below, because the exit script is run through
  // the view still stored in this window.
  if (w.page_fullscreen == tab) {
    w.page_fullscreen.reset();
    if (!w.window_fullscreen) w.main_window->set_fullscreen(false);
    if (auto v = w.views.find(tab); v != w.views.end()) content::execute_script(v->second, kExitFullscreen);
    app::hide_popup(app);
    app::relayout(app);
    w.ui_dirty = true;
  }
  if (w.popup.open || w.popup_for_tab == tab) app::hide_popup(app);

  MovedTab moved;
  // From here the MovedTab owns the view. It is hidden but not destroyed, which is what keeps the
  // page alive without a reload.
  if (auto v = w.views.find(tab); v != w.views.end()) {
    moved.view = std::move(v->second);
    w.views.erase(v);
    if (moved.view->web) moved.view->web->set_visible(false);
    moved.view->visible = false;
  }
  if (auto s = w.security.find(tab); s != w.security.end()) {
    moved.security = std::move(s->second);
    w.security.erase(s);
  }
  // The hooks run while the tab is still in the window's tab list.
  app::run_move_hooks(app, w, tab);

  // Both answers are read before close() removes the tab; afterwards they would describe the tabs
  // that remain.
  const bool was_active = w.tabs.active() == tab;
  const bool split_member = in_split(app, tab);
  std::optional<core::tabs::Tab> taken = w.tabs.close(tab);
  if (!taken) return std::nullopt;
  moved.tab = std::move(*taken);

  // With the overview open no page is activated or laid out. Otherwise a closed active tab hands
  // over to the tab that close() made active, and losing an inactive split half only needs a new
  // layout.
  if (was_active && w.tabs.active() && !w.overview_open) {
    app::activate_tab(app, *w.tabs.active());
    app::focus_active_tab(app);
  } else if (split_member && !w.overview_open) {
    app::relayout(app);
  }
  w.ui_dirty = true;
  app.session_dirty = true;
  return moved;
}

void reparent_tab_page(app::AppState& app, MovedTab moved) {
  app::BrowserWindow& w = app.window;
  const std::uint64_t id = moved.tab.id;
  if (moved.view && moved.view->web) {
    // A failed reparent costs the live page but not the tab: the view is dropped and the tab is
    // still adopted below.
    if (Result<void> r = moved.view->web->reparent(*w.main_window); !r) {
      core::log::warn(kLog, "không chuyển được trang của tab {} sang cửa sổ mới: {}", id, r.error().chain_form());
      moved.view.reset();
    }
  } else {
    moved.view.reset();
  }
  // The tab list returns the id the tab has in this window. View and security details are stored
  // under that id, not the old one, and before activate_tab so that it can find them.
  const std::uint64_t adopted = w.tabs.adopt(std::move(moved.tab), false);
  if (moved.view) {
    moved.view->id = adopted;
    content::execute_script(*moved.view, content::push_page_config(app::content_view_options(app)));
    w.views.insert_or_assign(adopted, std::move(*moved.view));
  }
  if (moved.security) w.security.insert_or_assign(adopted, std::move(*moved.security));
  app::activate_tab(app, adopted);
  app::focus_active_tab(app);
  w.ui_dirty = true;
  app.session_dirty = true;
}

void focus_current_window(app::AppState& app) {
  platform::Window* native = app.window.main_window.get();
  if (native == nullptr || !native->visible() || native->minimized()) return;
  if (app.services != nullptr && app.services->desktop.foreground_of(native->id()) == platform::Foreground::Ours) return;
  (void)native->focus();
}

void bring_to_front(app::AppState& app) {
  if (app.window.main_window && app.window.main_window->minimized()) app.window.main_window->set_minimized(false);
  focus_current_window(app);
}

// Two cases: with several tabs a request for a new window is queued, while a lone tab moves its
// whole window, and only for a drag. A lone tab without a drag just has its popup closed.
void detach_tab(app::AppState& app, std::uint64_t tab, bool drag) {
  app::BrowserWindow& w = app.window;
  if (w.tabs.find(tab) == nullptr) return;
  app::hide_popup(app);
  if (w.tabs.tabs().size() > 1) {
    app::WindowRequest request;
    request.kind = app::WindowRequest::Kind::DetachTab;
    request.tab = tab;
    request.follow_cursor = drag;
    queue(app, std::move(request));
    return;
  }
  if (!drag || w.window_fullscreen || !w.main_window) return;
  platform::Window& native = *w.main_window;
  // A maximised window is restored first, then placed so that the pointer lies over its top edge.
  // At scale 1.5 the grab offset is 225 by 30 physical pixels, so a pointer at (1000, 500) puts
  // the corner at (775, 470).
  if (native.maximized()) {
    native.set_maximized(false);
    const double s = native.scale_factor();
    const platform::PhysicalPoint at = app.services != nullptr
                                           ? app.services->desktop.pointer().position().value_or(platform::PhysicalPoint{})
                                           : platform::PhysicalPoint{};
    native.set_outer_position({saturate(double(at.x) - saturate(kGrabX * s)), saturate(double(at.y) - saturate(kGrabY * s))});
  }
  // This record is what drop_torn_tab later reads to learn that a drag is running and which window
  // it carries; the wake time below makes it look again after 60 ms.
  app.tab_drag = {true, w.window_id};
  // Refused (no button held, no window manager): the window stays and the drop runs at release.
  (void)native.start_drag_move();
  w.wake_at = app.clock.monotonic() + kDragWake;
}

void to_main_window(app::AppState& app) {
  const app::BrowserWindow& w = app.window;
  if (w.window_kind == app::WindowKind::Normal) return;
  std::optional<WindowId> target;
  // A peek goes back to the window it was opened from while that is a normal window: the page
  // was that window's to begin with.
  if (w.window_kind == app::WindowKind::Peek) {
    if (const app::BrowserWindow* origin = parked(app, w.origin_window);
        origin != nullptr && origin->window_kind == app::WindowKind::Normal) {
      target = origin->window_id;
    }
  }
  if (!target) target = normal_window(app);
  if (!target) return;
  if (!w.tabs.active()) return;
  // Source id and kind are copied because w refers to app.window, which holds another window once
  // activate_window has run.
  const WindowId source = w.window_id;
  const app::WindowKind kind = w.window_kind;
  std::optional<MovedTab> moved = hide_moved_page(app, *w.tabs.active());
  if (!moved) return;
  core::log::info(kLog, "chuyển trang của cửa sổ {} ({}) thành tab của cửa sổ {}", source, app::window_kind_name(kind),
                  *target);
  if (!activate_window(app, *target)) {
    reparent_tab_page(app, std::move(*moved));  // back where it was, rather than lost
    return;
  }
  if (app.window.main_window && app.window.main_window->minimized()) app.window.main_window->set_minimized(false);
  reparent_tab_page(app, std::move(*moved));
  note_focus(app, *target);
  // The moved tab has already left the source window, so closing it neither lists that tab as
  // closed nor runs the forget hooks for it.
  close_window(app, source);
  bring_to_front(app);
}

void open_link_in_new_window(app::AppState& app, std::uint64_t tab, std::string_view url) {
  // The length is checked before parsing, so an oversized address costs no parse.
  if (url.size() > kPeekUrlMax) return;
  const std::optional<url::Url> parsed = url::Url::parse(url);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return;
  const core::tabs::Tab* source = app.window.tabs.find(tab);
  if (source == nullptr) return;
  // A quick view shows web pages only: the program's pages under a web spelling are refused
  // as any other route from a page to them is.
  if (content::targets_internal(url)) {
    core::log::warn(kLog, "chặn trang web mở cửa sổ trang nội bộ từ tab {}", tab);
    return;
  }
  // A link opened from inside a quick view loads in that same view, so quick views do not stack.
  if (app.window.window_kind == app::WindowKind::Peek) {
    if (auto v = app.window.views.find(tab); v != app.window.views.end()) content::navigate(v->second, url);
    return;
  }
  const core::Instant now = app.clock.monotonic();
  // An ignored ask does not restart the guard: after one at 1000 ms, an ask at 1500 ms is dropped
  // and one at 1600 ms passes.
  if (app.new_window_link_at && now - *app.new_window_link_at < kPeekGuard) return;
  app.new_window_link_at = now;
  app::hide_popup(app);

  // Copied out now, because source points into the current window's tabs and the calls below can
  // switch or close windows.
  const WindowId origin = app.window.window_id;
  const std::string profile = source->profile;
  const bool incognito = source->incognito;
  auto existing = std::ranges::find_if(app.windows, [&](const app::BrowserWindow& p) {
    return p.window_kind == app::WindowKind::Peek && p.origin_window == origin;
  });
  if (existing != app.windows.end()) {
    // A quick view shows its link in the profile of the tab it came from: a window of another
    // profile (or of the other side of private browsing) is never reused for it.
    const core::tabs::Tab* shown = existing->tabs.active() ? existing->tabs.find(*existing->tabs.active()) : nullptr;
    const bool same = shown != nullptr && shown->profile == profile && shown->incognito == incognito;
    const WindowId peek = existing->window_id;
    // An active tab is certain here, since a match required shown to be found. If the profile
    // differs or the switch fails, the old quick view is closed and a new one is queued, which
    // keeps it to one per origin window.
    if (same && activate_window(app, peek)) {
      if (auto v = app.window.views.find(*app.window.tabs.active()); v != app.window.views.end()) {
        content::navigate(v->second, url);
      }
      bring_to_front(app);
      return;
    }
    close_window(app, peek);
  }
  core::log::info(kLog, "xem nhanh liên kết từ tab {}", tab);
  app::WindowRequest request;
  request.kind = app::WindowRequest::Kind::Peek;
  request.url = std::string(url);
  request.profile = profile;
  request.incognito = incognito;
  request.origin = origin;
  queue(app, std::move(request));
}

}  // namespace talvo_browser::win::multiwin
