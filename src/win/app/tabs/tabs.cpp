/*
 * Opens, activates, closes and focuses tabs of the current window, keeping the tab list, the map
 * of content views and the shell in step. A tab opened in front goes through activate_tab, which
 * builds and places its view and hands the page being left to leave_tab; closing the active tab
 * brings up its successor the same way. Tabs opened in the background get their view from
 * give_background_view instead. While start_views_held is set, tabs are opened and selected
 * without a view. Changes to the strip are marked in ui_dirty and session_dirty.
 */
#include "win/app/tabs/tabs.h"

#include <algorithm>

#include "core/log/log.h"
#include "core/omnibox.h"
#include "win/app/tabs/content_views.h"
#include "win/app/chrome/layout.h"
#include "win/state/fwd.h"
#include "win/app/chrome/messages.h"
#include "win/app/popups/popup.h"
#include "win/app/tabs/spare_view.h"
#include "win/app/tabs/tab_life.h"
#include "win/app/tabs/tab_timers.h"
#include "win/app/tabs/thumbnails.h"
#include "win/app/tabs/view_queue.h"
#include "win/content/page_process.h"
#include "win/multiwin/multiwin.h"
#include "win/app/windows/close.h"
#include "win/state/split_view.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kClosedTabsKept = 25;
constexpr auto kHungNoticeAgain = 90s;
constexpr auto kLastPictureWait = 1200ms;
constexpr auto kAmbientCapture = 250ms;

bool known_profile(const AppState& app, std::string_view id) {
  return std::ranges::any_of(app.profiles.profiles, [&](const core::profiles::Profile& p) { return p.id == id; });
}

bool is_new_tab_page(std::string_view url) { return core::omnibox::internal_page_name(url) == "newtab"; }

// The log gets this kind in place of the address, so opening a tab does not write the visited page
// into it.
std::string_view page_kind(std::string_view url) {
  if (is_new_tab_page(url)) return "tab mới";
  if (core::omnibox::is_internal_url(url)) return "trang nội bộ";
  return "trang web";
}

std::string some_or_none(std::optional<std::uint64_t> id) {
  return id ? "Some(" + std::to_string(*id) + ")" : std::string("None");
}

// First match wins: the given profile if it is known, the opener's, the active tab's, the first
// configured one, then "default". An unknown given id is not an error; it falls through to the
// opener.
std::string tab_profile(const AppState& app, std::optional<std::string> given, std::optional<std::uint64_t> opener) {
  if (given && known_profile(app, *given)) return std::move(*given);
  if (opener) {
    if (const core::tabs::Tab* t = app.window.tabs.find(*opener)) return t->profile;
  }
  if (auto active = app.window.tabs.active()) {
    if (const core::tabs::Tab* t = app.window.tabs.find(*active)) return t->profile;
  }
  if (!app.profiles.profiles.empty()) return app.profiles.profiles.front().id;
  return "default";
}

// A small or peek window that already shows a tab hands a new one to a normal window. True
// when the current window changed. Unlike a shortcut's move, a minimized window is left
// minimized: the tab may open in the background.
bool move_to_normal_window(AppState& app, bool activate) {
  // An empty small window keeps its first tab; only the second one is sent elsewhere.
  if (app.window.window_kind == WindowKind::Normal || app.window.tabs.tabs().empty()) return false;
  const std::optional<WindowId> target = multiwin::normal_window(app);
  if (!target || !multiwin::activate_window(app, *target)) return false;
  // Read after activate_window, because app.window now stands for the target window.
  platform::Window* w = app.window.main_window.get();
  // The system may refuse the foreground; there is nothing more to try then.
  if (activate && w != nullptr && w->visible() && !w->minimized()) (void)w->focus();
  return true;
}


// Takes the previously shown view off the screen, either at once or after a last picture. The
// capture needs a visible view, so hiding is put off by writing a deadline into pending_hides. The
// deadline is set even if capture_tab_thumbnail declines, as it does for a hung tab; the view then
// still goes after 1200 ms.
void leave_tab(AppState& app, std::uint64_t p) {
  auto view = app.window.views.find(p);
  if (view == app.window.views.end()) return;
  if (app.settings.tab_previews && !app.safe_mode && app.settings.thumbnails && view->second.visible) {
    capture_tab_thumbnail(app, p);
    app.window.pending_hides[p] = app.clock.monotonic() + kLastPictureWait;
    return;
  }
  content::hide_view(view->second);
}

}  // namespace

std::optional<std::uint64_t> open_tab(AppState& app, std::optional<std::string> address,
                                      std::optional<std::string> profile, bool incognito,
                                      std::optional<std::uint64_t> opener, bool activate) {
  // The profile is settled before the window may change, so a tab opened from a small window
  // inherits from that window's opener or active tab. The opener is then dropped, since its id
  // belongs to the window just left.
  std::string who = tab_profile(app, std::move(profile), opener);
  if (move_to_normal_window(app, activate)) opener.reset();
  const std::string url = address ? std::move(*address) : core::omnibox::internal_page_url("newtab");
  // Taken after the possible move, so it names a tab of the window that receives the new one.
  const std::optional<std::uint64_t> before = app.window.tabs.active();
  std::optional<content::ContentView> spare;
  // Only the plain new-tab page can use a spare view. The tab must then take the id the spare was
  // made with, hence open_reserved.
  if (url == core::omnibox::internal_page_url("newtab")) spare = take_spare_view(app, who, incognito);
  const std::uint64_t id = spare ? app.window.tabs.open_reserved(spare->id, who, incognito, url, opener, activate)
                                 : app.window.tabs.open(who, incognito, url, opener, activate);
  core::log::info(kLogTarget, "mở tab {} ({}) kích hoạt={} mở từ={} đang xem={}", id, page_kind(url), activate,
                  some_or_none(opener), some_or_none(before));
  if (spare) adopt_spare_view(app, id, std::move(*spare));

  if (!activate) {
    // A view may already be there if a spare was adopted; otherwise it is built now or queued.
    if (!app.start_views_held && !app.window.views.contains(id)) give_background_view(app, id);
    app.window.ui_dirty = true;
    app.session_dirty = true;
    return id;
  }
  // Puts the selection back on the earlier tab so that activate_tab sees it as the one being left.
  // Without this it would find the new tab already active and never hide the old page.
  if (before) app.window.tabs.reselect(*before);
  activate_tab(app, id);
  // activate_tab returns nothing, so the presence of a view tells whether it worked. With views
  // held back, a missing view is expected and the tab stays.
  if (app.window.views.contains(id) || app.start_views_held) {
    if (is_new_tab_page(url)) {
      focus_omnibox(app);
    } else if (app.window.shell_ready) {
      focus_active_tab(app);
    }
    app.window.ui_dirty = true;
    app.session_dirty = true;
    return id;
  }
  core::log::error(kLogTarget, "không mở được tab mới — bỏ tab {}", id);
  (void)app.window.tabs.close(id);
  // The failed tab is gone from the strip; selecting the earlier one again leaves the user where
  // they were.
  if (before) app.window.tabs.activate(*before);
  app.window.ui_dirty = true;
  return std::nullopt;
}

// Selects the tab, then makes its view, places it, and only then lets the old page go. The
// previous id must be read before the selection changes. If no view can be made, the selection
// goes back to the previous tab, provided that one still has a view.
void activate_tab(AppState& app, std::uint64_t t) {
  BrowserWindow& w = app.window;
  if (w.overview_open) {
    w.overview_open = false;
    w.overview_ready_at.reset();
    layout_side_panel(app);
    place_float_chrome(app);
    send_to_shell(app, core::json::Value{{"type", "overview"}, {"open", false}});
  }
  const std::optional<std::uint64_t> p = w.tabs.active();
  if (!w.tabs.activate(t)) return;
  // Only the selection changes here; no view is built, placed or hidden.
  if (app.start_views_held) {
    app.session_dirty = true;
    w.ui_dirty = true;
    return;
  }
  if (!create_tab_view(app, t)) {
    if (p && *p != t && w.views.contains(*p)) w.tabs.activate(*p);
    w.ui_dirty = true;
    return;
  }
  // The page being left stays up until leave_tab decides: it may wait for its last picture.
  place_tab_views(app, p);

  const core::tabs::Tab* tab = w.tabs.find(t);
  // A crashed tab keeps its view, so showing it again has to reload the page.
  if (auto view = w.views.find(t); view != w.views.end() && tab != nullptr && tab->crashed) {
    content::reload(view->second);
  }
  // No ambient picture is scheduled while the chrome floats over a horizontal layout. Otherwise it
  // is due 250 ms from now, or later if the tab's last capture was too recent.
  const bool chrome_floats = w.float_window && app.settings.tab_layout == core::settings::TabLayout::Horizontal;
  if (app.settings.ambient_chrome && !chrome_floats && app.settings.thumbnails && !app.safe_mode) {
    schedule_tab_timer(app, t, kAmbientCapture);
  }
  if (p && *p != t && w.tabs.active() != p && !split::focus_check(app, *p)) leave_tab(app, *p);
  run_shown_hooks(app, t);

  // Looked up again because the hooks have run since the first find and the pointer may no longer
  // hold.
  tab = w.tabs.find(t);
  if (tab != nullptr && tab->unresponsive && p != t) {
    const Instant now = app.clock.monotonic();
    auto noticed = app.tasks.hung_notices.find(t);
    // A hung tab is announced when switched to, at most once per 90 s: after a notice at 100 s, a
    // switch at 150 s is silent and one at 191 s tells again.
    if (noticed == app.tasks.hung_notices.end() || now - noticed->second > kHungNoticeAgain) {
      app.tasks.hung_notices[t] = now;
      send_to_shell(app, core::json::Value{{"type", "tabHung"}, {"id", t}});
    }
  }
  app.session_dirty = true;
  w.ui_dirty = true;
}

// Remembers the address, ends page fullscreen, runs the hooks while the tab is still in the strip,
// removes it, and then decides what the window shows next.
void close_tab(AppState& app, std::uint64_t t) {
  core::log::info(kLogTarget, "đóng tab {}", t);
  BrowserWindow& w = app.window;
  const core::tabs::Tab* found = w.tabs.find(t);
  if (found == nullptr) return;
  // A copy, because the hooks still need the tab's data while the list it came from may change.
  const core::tabs::Tab tab = *found;

  // Private tabs, empty addresses and new-tab pages are not kept for reopening. At 25 entries the
  // oldest, at the front, makes room.
  if (!tab.incognito && !tab.url.empty() && !is_new_tab_page(tab.url)) {
    if (app.closed_tabs.size() >= kClosedTabsKept) app.closed_tabs.erase(app.closed_tabs.begin());
    app.closed_tabs.push_back({tab.profile, tab.url, false});
  }
  // Both facts must be read before the close, which changes the active tab and the split pair.
  const bool was_active = w.tabs.active() == t;
  const auto& pair = w.tabs.split();
  const bool in_split = pair && (pair->a == t || pair->b == t);

  if (w.page_fullscreen == t) {
    w.page_fullscreen.reset();
    // A window the user put in fullscreen stays so; only fullscreen entered for the page is
    // undone.
    if (!w.window_fullscreen && w.main_window) w.main_window->set_fullscreen(false);
    hide_popup(app);
    relayout(app);
    w.ui_dirty = true;
  }
  run_close_hooks(app, w, tab);
  run_forget_hooks(app, t);
  (void)w.tabs.close(t);

  if (!w.tabs.tabs().empty()) {
    if (was_active && !w.overview_open) {
      // The tab list has already chosen the successor; activate_tab gives it a view and shows it.
      if (auto next = w.tabs.active()) {
        activate_tab(app, *next);
        focus_active_tab(app);
      }
    } else if (!was_active && in_split && !w.overview_open) {
      relayout(app);
    }
  } else if (w.window_kind != WindowKind::Normal ||
             std::ranges::any_of(app.windows, [](const BrowserWindow& b) { return b.window_kind == WindowKind::Normal; })) {
    // The last tab is gone. A small window, or one with a Normal window listed beside it, asks to
    // be closed; otherwise a fresh new-tab page keeps the window in use.
    app.close_requested = true;
  } else {
    (void)open_tab(app, std::nullopt, std::nullopt, false, std::nullopt, true);
  }
  app.window.ui_dirty = true;
  app.session_dirty = true;
}

void focus_active_tab(AppState& app) {
  const auto active = app.window.tabs.active();
  if (!active) return;
  const core::tabs::Tab* tab = app.window.tabs.find(*active);
  if (tab == nullptr) return;
  if (is_new_tab_page(tab->url)) {
    focus_omnibox(app);
    return;
  }
  auto view = app.window.views.find(*active);
  if (view == app.window.views.end() || !view->second.web) return;
  // With the shell in the floating window, keyboard focus may be there, so the main window takes
  // it before the page does.
  if (app.window.shell_in_float && app.window.main_window) (void)app.window.main_window->focus();
  view->second.web->focus();
}

void focus_omnibox(AppState& app) {
  if (app.window.float_window && app.window.shell_in_float) (void)app.window.float_window->focus();
  if (app.window.shell_view) app.window.shell_view->focus();
  send_to_shell(app, core::json::Value{{"type", "focusOmnibox"}});
}

// An absent profile means private browsing, while an id that is not configured is ignored. The
// most recent tab under that key is reused before a new one is opened.
void open_tab_in_profile(AppState& app, std::optional<std::string> profile) {
  if (profile && !known_profile(app, *profile)) return;
  hide_popup(app);
  const std::string key = profile.value_or(std::string(core::tabs::kIncognitoKey));
  if (auto tab = app.window.tabs.recent_in_profile(key)) {
    activate_tab(app, *tab);
    focus_active_tab(app);
  } else {
    const bool is_private = !profile.has_value();
    (void)open_tab(app, std::nullopt, std::move(profile), is_private, std::nullopt, true);
  }
  app.window.ui_dirty = true;
}

void open_address(AppState& app, std::string_view page) {
  const std::string address = core::omnibox::internal_page_url(page);
  const auto active = app.window.tabs.active();
  const core::tabs::Tab* current = active ? app.window.tabs.find(*active) : nullptr;
  if (current != nullptr) {
    // Cuts the page down to its name, so "settings#privacy" is matched as "settings". With no
    // separator, find_first_of gives npos and min keeps the whole text.
    const std::string_view name = page.substr(0, std::min(page.find_first_of("#/?"), page.size()));
    for (const core::tabs::Tab& t : app.window.tabs.tabs()) {
      // Reuse stays within the active tab's profile and never picks a private tab.
      if (t.incognito || t.profile != current->profile || core::omnibox::internal_page_name(t.url) != name) continue;
      // Copied first, since activate_tab may change the list that t refers into.
      const std::uint64_t id = t.id;
      activate_tab(app, id);
      // A reused tab may stand at another section, so an address with a fragment is loaded again;
      // without one the page is left as it is.
      if (address.find('#') != std::string::npos) {
        if (auto view = app.window.views.find(id); view != app.window.views.end()) content::navigate(view->second, address);
      }
      return;
    }
  }
  std::optional<std::string> profile;
  if (current != nullptr && !current->incognito) profile = current->profile;
  (void)open_tab(app, address, std::move(profile), false, std::nullopt, true);
}

void navigate_active_tab(AppState& app, std::string_view address) {
  const auto active = app.window.tabs.active();
  // The new address goes into the tab before its view is looked for, so a tab without a view gets
  // one through activate_tab with the address already set.
  if (!active || !app.window.tabs.update_tab(*active, [&](core::tabs::Tab& t) { t.url = std::string(address); })) {
    (void)open_tab(app, std::string(address), std::nullopt, false, std::nullopt, true);
    return;
  }
  if (auto view = app.window.views.find(*active); view != app.window.views.end()) {
    content::navigate(view->second, address);
    if (app.window.shell_in_float && app.window.main_window) (void)app.window.main_window->focus();
    if (view->second.web) view->second.web->focus();
  } else {
    activate_tab(app, *active);
  }
  app.window.ui_dirty = true;
}

std::optional<std::string> active_tab_profile(const AppState& app) {
  const auto active = app.window.tabs.active();
  const core::tabs::Tab* tab = active ? app.window.tabs.find(*active) : nullptr;
  if (tab == nullptr || tab->incognito) return std::nullopt;
  return tab->profile;
}

// The pointer leads into the window's view map; use it at once and do not keep it across calls
// that may drop views.
content::ContentView* active_view(AppState& app) {
  const auto active = app.window.tabs.active();
  if (!active) return nullptr;
  auto view = app.window.views.find(*active);
  return view == app.window.views.end() ? nullptr : &view->second;
}

}  // namespace talvo_browser::win::app
