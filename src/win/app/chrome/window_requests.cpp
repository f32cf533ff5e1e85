/*
 * Opens a new browser window for a request: it works out the place, builds the native windows and
 * their views, and then does what the request asked for. open_window fixes the order: a detached
 * tab's page is hidden first, a failed build puts it back, and the window joins app.windows only
 * once everything is built. show_new_window and follow_up act on app.window, so the new window
 * must be made current before they run. The placement functions only calculate; they give sizes in
 * logical pixels and positions in physical ones, which is why the scale appears throughout.
 */
#include "win/app/chrome/window_requests.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/log/log.h"
#include "win/app/chrome/chrome_windows.h"
#include "win/app/popups/dismiss.h"
#include "win/app/chrome/layout.h"
#include "win/app/chrome/window_start.h"
#include "win/app/tabs/tabs.h"
#include "win/app/chrome/theme.h"
#include "win/content/content_view.h"
#include "win/app/windows/moves.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLog = "talvo_browser::win::multiwin";
// Used when the source window fills its screen, and as the default size of a restored window.
constexpr platform::LogicalSize kFollowMaximized{1180, 760};
constexpr double kFollowMinWidth = 640;
constexpr double kFollowMinHeight = 420;
constexpr double kOffset = 36;
// How far inside the new window the pointer ends up when a tab is dragged out, in logical pixels
// from its corner.
constexpr double kGrabX = 150;
constexpr double kGrabY = 20;
constexpr std::uint32_t kRestoreMinWidth = 480;
constexpr std::uint32_t kRestoreMinHeight = 360;
constexpr auto kDragWake = 60ms;

// Positions are summed in 64 bits and brought back here, so a sum past the 32-bit range stops at
// the limit instead of wrapping.
std::int32_t clamp_i32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The new window takes the source's client size, turned from physical to logical pixels. 1500 x
// 900 at a scale of 1.5 gives 1000 x 600; at a scale of 1, a width of 600 is raised to 640.
platform::LogicalSize follow_size(const SourceGeometry& g) {
  // A maximized or full-screen size is not copied, as the new window would then cover the whole
  // screen.
  if (g.maximized_or_fullscreen) return kFollowMaximized;
  const double s = g.scale > 0 ? g.scale : 1.0;
  return {std::max(g.client.width / s, kFollowMinWidth), std::max(g.client.height / s, kFollowMinHeight)};
}

platform::PhysicalPoint offset_corner(const SourceGeometry& g) {
  const std::int64_t d = trunc_i32(kOffset * g.scale);
  return {clamp_i32(g.outer.x + d), clamp_i32(g.outer.y + d)};
}

Placement small_placement(const SourceGeometry& g, std::span<const platform::ScreenInfo> monitors,
                          std::optional<platform::PhysicalPoint> cursor) {
  platform::ScreenInfo m;  // an unreadable monitor: the empty rectangle at (0, 0)
  m.scale = 1.0;
  // The monitor under the pointer comes first, then the one nearest the source window, and last
  // the empty rectangle set above.
  const platform::ScreenInfo* under = nullptr;
  if (cursor) {
    auto it = std::ranges::find_if(monitors, [&](const auto& s) { return point_on_monitor(s, cursor->x, cursor->y); });
    if (it != monitors.end()) under = &*it;
  }
  if (under != nullptr) {
    m = *under;
  } else if (g.nearest) {
    m = *g.nearest;
  }
  const double s = m.scale > 0 ? m.scale : 1.0;
  // Leaves a margin on the monitor, then holds the width within 360 to 480 and the height within
  // 320 to 700. A 1920 x 1080 monitor at scale 1 gives 480 x 700; the empty rectangle gives 360 x
  // 320.
  const double width = std::max(std::min(m.bounds.width / s - 48, 480.0), 360.0);
  const double height = std::max(std::min(m.bounds.height / s - 150, 700.0), 320.0);
  // Each small window already open shifts the next by 28 logical pixels, and after six the steps
  // start over: with 7 open the shift is 28 again.
  const std::int64_t offset = trunc_i32(static_cast<double>(g.small_windows % 6) * 28 * s);
  const std::int64_t right = std::int64_t{m.bounds.x} + m.bounds.width;
  // Set against the right edge with a margin of 32. With the right edge at 1920, a width of 480
  // and a shift of 28, x is 1380. The outer max keeps the left edge on the monitor when the window
  // is wider than it.
  const std::int64_t x = std::max<std::int64_t>(right - (trunc_i32((width + 32) * s) + offset), m.bounds.x);
  const std::int64_t y = std::int64_t{m.bounds.y} + offset + trunc_i32(72 * s);
  return {width, height, platform::PhysicalPoint{clamp_i32(x), clamp_i32(y)}};
}

// Centres the window in the part of the source's client area below the top inset. A client of 1200
// x 800 at scale 1 with an inset of 90 gives 1008 x 682, placed 96 right of and 104 below the
// client origin.
Placement peek_placement(const SourceGeometry& g) {
  const double s = g.scale > 0 ? g.scale : 1.0;
  const double cw = g.client.width / s;
  const double top = std::max(g.top_inset, 0.0);
  const double avail = std::max(g.client.height / s - top, 200.0);
  const double width = std::clamp(0.84 * cw, 460.0, 1240.0);
  const double height = std::clamp(avail - 28, 360.0, 1600.0);
  // A client narrower than the smallest width makes this offset negative, so the window then
  // reaches equally far past both sides.
  const std::int64_t x = std::int64_t{g.client_origin.x} + trunc_i32((cw - width) * s * 0.5);
  const std::int64_t y = std::int64_t{g.client_origin.y} + trunc_i32(((avail - height) * 0.5 + top) * s);
  return {width, height, platform::PhysicalPoint{clamp_i32(x), clamp_i32(y)}};
}

// Everything built for one request; released in this order when the request fails (the
// views before the windows they sit in).
struct Built {
  std::unique_ptr<platform::WebView> popup_view;
  std::unique_ptr<platform::WebView> shell_view;
  std::unique_ptr<platform::Window> popup_window;
  std::unique_ptr<platform::Window> float_window;
  std::unique_ptr<platform::Window> main_window;
};

// Each TRY returns the first error to the caller, and the parts built so far go with the local
// Built. Nothing in app's window list has changed by then.
Result<Built> build_window(AppState& app, platform::Platform& target, WindowId id, const Placement& place,
                           WindowKind kind) {
  Built b;
  // app.window is still the window the request came from, so a peek window is owned by that one;
  // the other kinds have no owner.
  const platform::Window* owner = kind == WindowKind::Peek ? app.window.main_window.get() : nullptr;
  // Comes first because the overlay, the popup window and the shell view are all created on it.
  b.main_window = TRY(build_browser_window(target, place.width, place.height, place.position, kind, owner));
  // Small and peek windows get no floating chrome, nor does any window in safe mode.
  if (app.settings.float_chrome && kind == WindowKind::Normal && !app.safe_mode) {
    b.float_window = TRY(build_overlay_window(target, *b.main_window));
    (void)target.effects().set_corner_preference(*b.float_window, platform::CornerPreference::Square);
  }
  // Checked before the first view, since both create calls below dereference the environment.
  if (!app.environment) return fail("không có môi trường giao diện");
  b.shell_view = TRY(create_shell_view(*b.main_window, *app.environment, app.proxy, id, app.windows11));
  b.popup_window = TRY(build_popup_window(target, *b.main_window));
  (void)target.effects().set_corner_preference(
      *b.popup_window, app.windows11 ? platform::CornerPreference::Round : platform::CornerPreference::Square);
  // Takes the shell view as an argument, so that view must exist before this one.
  b.popup_view = TRY(create_popup_view(*b.popup_window, *app.environment, app.images, app.proxy, id, app.windows11, true,
                                       b.shell_view.get()));
  return b;
}

// An empty or unknown profile id becomes nullopt, so open_tab is never handed the id of a profile
// that is not in the list.
std::optional<std::string> known_profile(const AppState& app, const std::string& profile) {
  if (profile.empty()) return std::nullopt;
  const bool known = std::ranges::any_of(app.profiles.profiles, [&](const auto& p) { return p.id == profile; });
  return known ? std::optional(profile) : std::nullopt;
}

void open_new_tab_page(AppState& app, bool incognito) {
  (void)open_tab(app, std::nullopt, std::nullopt, incognito, std::nullopt, true);
}

// The current window, just made: its chrome takes the theme and the glass, and it shows, in
// front with the focus or behind the window that has it.
void show_new_window(AppState& app, bool behind) {
  app.window.popup_scale = app.window.main_window->scale_factor();
  apply_theme(app);
  apply_glass(app);
  // Both views get the same theme and tracking settings, and they get them before the window
  // shows.
  content::set_profile_prefs(*app.window.shell_view, app.settings.theme, app.settings.tracking_prevention);
  content::set_profile_prefs(*app.window.popup_view, app.settings.theme, app.settings.tracking_prevention);
  if (behind) {
    app.window.main_window->show_without_focus();
  } else {
    app.window.main_window->show();
  }
  sync_float_chrome(app);
}

// Expects the new window to be current, because each tab opened here goes into app.window. A moved
// tab handed in is used up.
void follow_up(AppState& app, WindowRequest& request, std::optional<multiwin::MovedTab>& moved) {
  const WindowId id = app.window.window_id;
  switch (request.kind) {
    case WindowRequest::Kind::NewWindow:
      open_new_tab_page(app, request.incognito);
      multiwin::note_focus(app, id);
      multiwin::focus_current_window(app);
      break;
    case WindowRequest::Kind::OpenUrl:
      (void)open_tab(app, request.url, known_profile(app, request.profile), false, std::nullopt, true);
      multiwin::note_focus(app, id);
      multiwin::focus_current_window(app);
      break;
    case WindowRequest::Kind::DetachTab:
      // Without a page to take over, the window still needs something to show and gets a new tab
      // page.
      if (moved) {
        multiwin::reparent_tab_page(app, std::move(*moved));
        // Moving from an optional leaves it engaged, so it is cleared explicitly to show that the
        // page has been handed over.
        moved.reset();
      } else {
        open_new_tab_page(app, false);
      }
      multiwin::note_focus(app, id);
      multiwin::focus_current_window(app);
      // The tab was dragged out, so the window goes on following the pointer: the drag is recorded
      // with this window's id, the window move starts, and a wake soon after lets the tick look at
      // it.
      if (request.follow_cursor) {
        app.tab_drag = {true, id};
        (void)app.window.main_window->start_drag_move();
        app.window.wake_at = app.clock.monotonic() + kDragWake;
      }
      break;
    case WindowRequest::Kind::Restore: {
      std::vector<std::string> known;
      for (const auto& p : app.profiles.profiles) known.push_back(p.id);
      // TabList::restore takes a session, so the single saved window is repacked as one.
      core::tabs::SavedSession one;
      // Moves the lists out of request.saved. Plain values such as maximized, read further down,
      // are unaffected.
      one.tabs = std::move(request.saved->tabs);
      one.groups = std::move(request.saved->groups);
      one.active = request.saved->active;
      one.collapsed_profiles = std::move(request.saved->collapsed_profiles);
      one.split = request.saved->split;
      // The last but one argument gives the window its own stretch of tab ids: window 3 starts at
      // 3 times kTabIdsPerWindow. The id is widened before the multiplication.
      app.window.tabs = core::tabs::TabList::restore(one, known, false, std::uint64_t{id} * kTabIdsPerWindow, app.clock);
      // Has to follow the restore, because it walks the tabs just put into app.window, and it runs
      // before a tab is activated.
      reset_unknown_spaces(app);
      if (request.saved->maximized) app.window.main_window->set_maximized(true);
      // A restored list without an active tab gets a new tab page, so the window does not open
      // empty.
      if (app.window.tabs.active()) {
        activate_tab(app, *app.window.tabs.active());
      } else {
        open_new_tab_page(app, false);
      }
      break;
    }
    // An empty URL is passed on as nullopt, and the profile is left for open_tab to choose.
    case WindowRequest::Kind::Small:
      multiwin::focus_current_window(app);
      (void)open_tab(app, request.url.empty() ? std::nullopt : std::optional(request.url), std::nullopt, false,
                     std::nullopt, true);
      break;
    // Unlike a small window, a peek keeps the request's profile and incognito flag.
    case WindowRequest::Kind::Peek:
      multiwin::focus_current_window(app);
      (void)open_tab(app, request.url, known_profile(app, request.profile), request.incognito, std::nullopt, true);
      arm_foreground_poll(app);
      break;
  }
}

}  // namespace

// Converting a double outside the target range is undefined in C++, so NaN and both limits are
// handled before the cast. The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
std::int32_t trunc_i32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

bool point_on_monitor(const platform::ScreenInfo& m, std::int32_t x, std::int32_t y) { return m.bounds.contains({x, y}); }

// The corner may lie up to 20 pixels past the left or top edge, while the middle must be short of
// the right and bottom edges. On a monitor from 0 to 1920, a player 400 wide fits up to x 1719.
bool mini_player_on_monitor(const platform::ScreenInfo& m, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) {
  const std::int64_t left = m.bounds.x;
  const std::int64_t top = m.bounds.y;
  return x >= left - 20 && y >= top - 20 && std::int64_t{x} + width / 2 < left + m.bounds.width &&
         std::int64_t{y} + height / 2 < top + m.bounds.height;
}

// Allows 50 pixels past the left or top edge but asks for more than 100 on the monitor at the
// right and bottom, so enough remains to grab. On a 1920-wide monitor at 0, x may run from -50 to
// 1819.
bool position_fits_monitor(const platform::ScreenInfo& m, std::int32_t x, std::int32_t y) {
  const std::int64_t left = m.bounds.x;
  const std::int64_t top = m.bounds.y;
  return x >= left - 50 && y >= top - 50 && x < left + m.bounds.width - 100 && y < top + m.bounds.height - 100;
}

// An empty monitor list matches nothing, so a restored window then gets no fixed position.
bool position_fits_monitor(std::span<const platform::ScreenInfo> screens, std::int32_t x, std::int32_t y) {
  return std::ranges::any_of(screens, [&](const platform::ScreenInfo& s) { return position_fits_monitor(s, x, y); });
}

// A first guess at the space the chrome takes around the page, from the settings alone. The
// horizontal layout with the bookmarks bar gives a top of 118, without it 90.
Insets start_insets(const core::settings::Settings& s) {
  using core::settings::TabLayout;
  const double top = s.show_bookmarks_bar ? 28 : 0;
  switch (s.tab_layout) {
    case TabLayout::Horizontal:
      return {6, 90 + top, 6, 6};
    case TabLayout::Vertical:
      // The left inset is the sidebar plus a 6 pixel edge: a width of 240 gives 246, while a
      // collapsed sidebar gives a fixed 62.
      return {s.sidebar_collapsed ? 62.0 : s.sidebar_width + 6.0, 50 + top, 6, 6};
    // Shares the return below with any value outside the enum.
    case TabLayout::Unified:
      break;
  }
  return {6, 50 + top, 6, 6};
}

// Chooses size and position by kind. Only a restore can leave the position unset; the other kinds
// always name one.
Placement place_window(const WindowRequest& request, const SourceGeometry& source,
                       std::span<const platform::ScreenInfo> monitors, std::optional<platform::PhysicalPoint> cursor) {
  switch (request.kind) {
    case WindowRequest::Kind::NewWindow:
    case WindowRequest::Kind::OpenUrl: {
      const platform::LogicalSize size = follow_size(source);
      return {size.width, size.height, offset_corner(source)};
    }
    case WindowRequest::Kind::DetachTab: {
      const platform::LogicalSize size = follow_size(source);
      // Detached without a drag, the window is placed like any other new one, next to its source.
      if (!request.follow_cursor) return {size.width, size.height, offset_corner(source)};
      // A pointer that cannot be read counts as (0, 0).
      const platform::PhysicalPoint at = cursor.value_or(platform::PhysicalPoint{});
      // Puts the grab point under the pointer: at (800, 300) with a scale of 1.5 the corner goes
      // to (575, 270). The offsets use the source window's scale.
      return {size.width, size.height,
              platform::PhysicalPoint{clamp_i32(std::int64_t{at.x} - trunc_i32(kGrabX * source.scale)),
                                      clamp_i32(std::int64_t{at.y} - trunc_i32(kGrabY * source.scale))}};
    }
    case WindowRequest::Kind::Restore: {
      Placement p{kFollowMaximized.width, kFollowMaximized.height, std::nullopt};
      if (!request.saved) return p;
      const core::tabs::SavedWindow& w = *request.saved;
      // Width and height are accepted or dropped together: a saved 900 x 300 is below the smallest
      // height, so the default size is used for both.
      if (w.width >= kRestoreMinWidth && w.height >= kRestoreMinHeight) {
        p.width = w.width;
        p.height = w.height;
      }
      // (-1, -1) counts as no saved position. A position that fits none of the present monitors is
      // dropped too, so the window does not open where the user cannot reach it.
      if (!(w.x == -1 && w.y == -1) && position_fits_monitor(monitors, w.x, w.y)) {
        p.position = platform::PhysicalPoint{w.x, w.y};
      }
      return p;
    }
    case WindowRequest::Kind::Small:
      return small_placement(source, monitors, cursor);
    case WindowRequest::Kind::Peek:
      return peek_placement(source);
  }
  return {};
}

// Gathers what the placement needs, so that place_window itself never touches a live window.
SourceGeometry source_geometry(const AppState& app, const BrowserWindow& w) {
  SourceGeometry g;
  g.top_inset = w.insets.top;
  for (const BrowserWindow& p : app.windows) {
    if (p.window_kind == WindowKind::Small) ++g.small_windows;
  }
  // For a small-window request w is the current window, which app.windows does not hold, so it is
  // counted separately.
  if (w.window_kind == WindowKind::Small) ++g.small_windows;
  // Without a native window, only the inset and the count are filled in and the rest keeps its
  // defaults.
  if (!w.main_window) return g;
  const platform::Window& n = *w.main_window;
  g.outer = n.outer_position();
  g.client_origin = n.client_origin();
  g.client = n.client_size();
  // Made positive here, so the later multiplications by the scale need no check of their own.
  g.scale = n.scale_factor() > 0 ? n.scale_factor() : 1.0;
  g.maximized_or_fullscreen = n.maximized() || n.fullscreen();
  g.nearest = n.screen();
  return g;
}

void reset_unknown_spaces(AppState& app) {
  // The ids are collected first and applied afterwards, because set_space changes the list that
  // this loop walks.
  std::vector<std::uint64_t> to_default_space;
  for (const core::tabs::Tab& tab : app.window.tabs.tabs()) {
    if (tab.space == 0) continue;
    // Profile and id must both match: a space of one profile does not count for a tab of another,
    // even under the same id.
    const bool known_space = std::ranges::any_of(app.settings.spaces, [&](const core::settings::Space& s) {
      return s.profile == tab.profile && s.id == tab.space;
    });
    // Incognito tabs go to space 0 even when their space exists.
    if (tab.incognito || !known_space) to_default_space.push_back(tab.id);
  }
  for (std::uint64_t id : to_default_space) app.window.tabs.set_space(id, 0);
}

void open_window(AppState& app, platform::Platform& target, WindowRequest request) {
  // Read now, because activate_window below makes the new window current and this id is still
  // needed as a peek's origin.
  const WindowId origin = app.window.window_id;
  // A detached tab's new window is placed from the window that holds the tab, whichever is current.
  const BrowserWindow* source = &app.window;
  if (request.kind == WindowRequest::Kind::DetachTab) {
    const multiwin::WindowOfView holder = multiwin::window_of_tab(app, request.tab);
    source = holder.found ? multiwin::window_by_id(app, holder.window) : nullptr;
    // A window's only tab is not detached, as that would leave its window without tabs. A tab that
    // no window holds ends the request here as well.
    if (source == nullptr || source->tabs.tabs().size() < 2) return;
  }
  // Checked before anything changes; the code below dereferences request.saved for this kind
  // without asking again.
  if (request.kind == WindowRequest::Kind::Restore && !request.saved) return;
  const WindowId source_id = source->window_id;

  const std::optional<platform::PhysicalPoint> cursor =
      app.services != nullptr ? app.services->desktop.pointer().position() : std::nullopt;
  const std::vector<platform::ScreenInfo> monitors = target.windows().screens();
  // The place is worked out first, while the source window is still as the user sees it.
  const Placement place = place_window(request, source_geometry(app, *source), monitors, cursor);
  std::optional<multiwin::MovedTab> moved;
  if (request.kind == WindowRequest::Kind::DetachTab) {
    // Makes the tab's window current for this block only, since hide_moved_page works on the
    // current one.
    const multiwin::CurrentWindow from(app, source_id);
    moved = multiwin::hide_moved_page(app, request.tab);
  }

  // New, URL, detached and restored windows are all Normal.
  const WindowKind kind = request.kind == WindowRequest::Kind::Small  ? WindowKind::Small
                          : request.kind == WindowRequest::Kind::Peek ? WindowKind::Peek
                                                                      : WindowKind::Normal;
  // Only read here; the counter moves on after a successful build, so a failed one uses up no id.
  const WindowId id = app.next_window_id;
  Result<Built> built = build_window(app, target, id, place, kind);
  if (!built) {
    core::log::error(kLog, "không mở được cửa sổ mới: {}", built.error().chain_form());
    // The page was already hidden in its old window, so it is put back there, again with that
    // window current.
    if (moved) {
      const multiwin::CurrentWindow back(app, source_id);
      multiwin::reparent_tab_page(app, std::move(*moved));
    }
    // A saved window that could not be reopened is still written back with the session.
    if (request.kind == WindowRequest::Kind::Restore) app.kept_windows.push_back(std::move(*request.saved));
    return;
  }

  const Instant now = app.clock.monotonic();
  BrowserWindow w(app.clock, id);
  w.window_kind = kind;
  // Only a peek remembers the window it came from; 0 stands for none.
  w.origin_window = kind == WindowKind::Peek ? origin : 0;
  w.insets = start_insets(app.settings);
  // Due at once, so the new window does not wait for a later wake.
  w.wake_at = now;
  w.sleep_scan_at = now;
  w.main_window = std::move(built->main_window);
  w.float_window = std::move(built->float_window);
  w.shell_view = std::move(built->shell_view);
  w.popup_window = std::move(built->popup_window);
  w.popup_view = std::move(built->popup_view);
  app.next_window_id = id + 1;
  // The window must be in the list before CurrentWindow or activate_window can find it by id.
  app.windows.push_back(std::move(w));
  // The current window is kept outside the list, hence the one added to the count.
  core::log::info(kLog, "mở cửa sổ {} ({} cửa sổ)", id, app.windows.size() + 1);
  if (request.kind == WindowRequest::Kind::Restore) {
    // A window of the saved session opens behind the one the user is in, which keeps the focus.
    // It is shown without the focus, which the window manager would otherwise hand it even
    // while the user's window is in front (and then not asked for again); and that window is
    // raised, since a window manager that had not yet focused it stacks the new one on top.
    if (const multiwin::CurrentWindow made(app, id); made) {
      show_new_window(app, true);
      follow_up(app, request, moved);
    }
    // The block above has ended, so app.window is the user's window again; it may have no native
    // window yet.
    if (app.window.main_window) app.window.main_window->raise();
    multiwin::focus_current_window(app);
  } else {
    // Any other new window takes the focus, and with it the place of the current one.
    (void)multiwin::activate_window(app, id);
    // After the activation app.window is the new window, which is what both calls below work on.
    show_new_window(app, false);
    follow_up(app, request, moved);
  }
  // Marks whichever window is current now: the user's own after a restore, otherwise the new one.
  app.window.ui_dirty = true;
  app.session_dirty = true;
}

}  // namespace talvo_browser::win::app
