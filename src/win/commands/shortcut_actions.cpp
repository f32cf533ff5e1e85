/*
 * Runs a numbered shortcut action on app.window. run_shortcut_action checks the number, may first
 * switch app.window to a normal window, and then one switch picks the work, so each case sees the
 * window left after that move. Page actions go to the content view, tab actions through the tab
 * functions, and bookmark, find and reader through the command dispatcher as if the shell had sent
 * them. Stepping and jumping between tabs both read tab_order, which starts from the active tab's
 * profile or from the profile list and then drops tabs outside the current spaces.
 */
#include "win/commands/shortcut_actions.h"

#include <algorithm>

#include "core/ipc/cmd.h"
#include "core/log/log.h"
#include "core/spaces.h"
#include "win/app/chrome/layout.h"
#include "win/app/chrome/messages.h"
#include "win/app/chrome/settings.h"
#include "win/app/popups/popup.h"
#include "win/app/tabs/tabs.h"
#include "win/app/chrome/overview.h"
#include "win/commands/commands.h"
#include "win/content/content_view.h"
#include "win/multiwin/multiwin.h"
#include "win/side/panel.h"
#include "win/spaces/spaces.h"
#include "win/split/split.h"

namespace talvo_browser::win::app {
namespace {

using core::json::Value;
using core::settings::TabLayout;

// Callers pass these values as plain numbers, so inserting or reordering an entry changes what
// their numbers mean. SpaceN has to stay last, since run_shortcut_action rejects anything greater
// than it.
enum Action : std::uint8_t {
  NewTab = 0, NewWindow, NewIncognitoTab, CloseTab, ReopenClosedTab, NextTab, PrevTab, TabN, LastTab, FocusOmnibox,
  Reload, HardReload, Back, Forward, Bookmark, History, Downloads, Settings, DevTools, Fullscreen, Find, Print,
  ToggleLayout, Overview, Reader, BookmarksBar, TaskManager, SidePanelToggle, SplitView, Escape, SmallWindow, SpaceN,
};

// An action missing from this list leaves a small or peek window: a new action that should work on
// the page in place has to be added here too.
constexpr std::array<std::uint8_t, 14> kStaying = {CloseTab, FocusOmnibox, Reload, HardReload, Back,   Forward,
                                                    Bookmark, DevTools,     Fullscreen, Find, Print, Reader,
                                                    Escape,   SmallWindow};

// The user asked for the action, so the window it lands in comes up even when minimized.
void move_to_normal_window(AppState& app) {
  // With no normal window, or when activation fails, this returns quietly and the caller still
  // runs the action in the window it was pressed in.
  const std::optional<WindowId> target = multiwin::normal_window(app);
  if (!target || !multiwin::activate_window(app, *target)) return;
  // Read only after activate_window, because app.window now has to be the target window and not
  // the small one.
  platform::Window* main = app.window.main_window.get();
  if (main == nullptr) return;
  if (main->minimized()) main->set_minimized(false);
  // Checked again after the restore: a window that is hidden or still minimized is not given the
  // focus.
  if (main->visible() && !main->minimized()) (void)main->focus();
}

// The side app, when it holds the focus, else the active tab.
content::ContentView* target_view(AppState& app) {
  if (content::ContentView* side = side::focused_app_view(app)) return side;
  return active_view(app);
}

// Without a side app in focus or an active view, f is not called and the shortcut does nothing.
template <class F>
void on_target(AppState& app, F&& f) {
  if (content::ContentView* view = target_view(app)) f(*view);
}

// Activating comes first, since focus_active_tab works on whichever tab is active by then.
void switch_to(AppState& app, std::uint64_t tab) {
  activate_tab(app, tab);
  focus_active_tab(app);
}

// Steps with wrap-around. With three tabs, forward from index 2 gives (2 + 1) % 3 = 0, and back
// from index 0 gives (0 + 3 - 1) % 3 = 2; adding n first keeps the unsigned index from going below
// zero. An active tab absent from the order ends the step.
void step_tab(AppState& app, bool forward) {
  const auto active = app.window.tabs.active();
  if (!active) return;
  const std::vector<std::uint64_t> order = tab_order(app);
  const auto at = std::ranges::find(order, *active);
  if (at == order.end()) return;
  const std::size_t n = order.size();
  const std::size_t j = static_cast<std::size_t>(at - order.begin());
  switch_to(app, order[forward ? (j + 1) % n : (j + n - 1) % n]);
}

void page_command(AppState& app, core::ipc::Cmd command) {
  commands::handle_cmd(app, std::move(command), commands::CmdSource::Shell);
}

// Cycles horizontal, vertical, unified and back to horizontal; the unified case simply keeps the
// initial value of next.
void toggle_layout(AppState& app) {
  std::string_view next = "horizontal";
  switch (app.settings.tab_layout) {
    case TabLayout::Horizontal:
      next = "vertical";
      break;
    case TabLayout::Vertical:
      next = "unified";
      break;
    case TabLayout::Unified:
      break;
  }
  app::set_setting(app, "tabLayout", Value(next));
}

// A page in fullscreen is asked by script to leave it, and the window's own fullscreen is left
// alone on that press, even when the page's view is no longer found.
void fullscreen(AppState& app) {
  if (const auto page = app.window.page_fullscreen) {
    if (auto view = app.window.views.find(*page); view != app.window.views.end()) {
      content::execute_script(view->second, "document.exitFullscreen && document.exitFullscreen()");
    }
    return;
  }
  toggle_fullscreen(app);
}

// Opening calls enter_overview before the shell is told to show it. Closing only sends the toggle;
// overview_open is not changed here.
void overview(AppState& app) {
  if (app.window.overview_open) {
    send_to_shell(app, Value{{"type", "overviewToggle"}});
    return;
  }
  enter_overview(app);
  send_to_shell(app, Value{{"open", true}, {"type", "overviewToggle"}});
}

// One press undoes one layer, the first that applies: overview, popup, window fullscreen, then the
// peek window itself. A peek window whose page is in fullscreen is not closed.
void escape(AppState& app) {
  BrowserWindow& w = app.window;
  if (w.overview_open) {
    send_to_shell(app, Value{{"type", "overviewToggle"}});
  } else if (w.popup.open) {
    hide_popup(app);
  } else if (w.window_fullscreen) {
    toggle_fullscreen(app);
  } else if (w.window_kind == WindowKind::Peek && !w.page_fullscreen) {
    app.close_requested = true;
  }
}

// The number is a zero-based index into the spaces of the active tab's profile, so 0 is the first.
// Private tabs, and numbers past the end, do nothing.
void space(AppState& app, std::uint8_t number) {
  const auto active = app.window.tabs.active();
  const core::tabs::Tab* tab = active ? app.window.tabs.find(*active) : nullptr;
  if (tab == nullptr || tab->incognito) return;
  const std::vector<core::spaces::Space> spaces = core::spaces::spaces_of_profile(app.settings.spaces, tab->profile);
  if (number >= spaces.size()) return;
  // A copy, because tab points into the window's tab list and the switch of space may change that
  // list.
  const std::string profile = tab->profile;
  spaces::go_to_space(app, profile, spaces[number].id);
}

void queue_window(AppState& app, WindowRequest::Kind kind) {
  WindowRequest request;
  request.kind = kind;
  multiwin::new_window(app, std::move(request));
}

}  // namespace

bool stays_in_small_window(std::uint8_t action) { return std::ranges::find(kStaying, action) != kStaying.end(); }

void run_shortcut_action(AppState& app, std::uint8_t action, std::uint8_t number) {
  if (action > SpaceN) return;
  // Has to come before the switch, whose cases all read app.window.
  if (app.window.window_kind != WindowKind::Normal && !stays_in_small_window(action)) move_to_normal_window(app);
  using C = core::ipc::Cmd;
  switch (static_cast<Action>(action)) {
    case NewTab:
    case NewIncognitoTab:
      (void)open_tab(app, std::nullopt, std::nullopt, action == NewIncognitoTab, std::nullopt, true);
      break;
    case NewWindow:
      queue_window(app, WindowRequest::Kind::NewWindow);
      break;
    case CloseTab:
      if (const auto active = app.window.tabs.active()) close_tab(app, *active);
      break;
    case ReopenClosedTab:
      // The list is used as a stack: the newest entry is taken off before its tab opens, so
      // repeated presses go back through older ones.
      if (!app.closed_tabs.empty()) {
        ClosedTab closed = std::move(app.closed_tabs.back());
        app.closed_tabs.pop_back();
        (void)open_tab(app, std::move(closed.url), std::move(closed.profile), closed.incognito, std::nullopt, true);
      }
      break;
    case NextTab:
    case PrevTab:
      step_tab(app, action == NextTab);
      break;
    case TabN:
    case LastTab: {
      const std::vector<std::uint64_t> order = tab_order(app);
      // Zero-based: number 0 is the first tab of the order, and a number past its end is ignored.
      if (action == TabN && number < order.size()) switch_to(app, order[number]);
      if (action == LastTab && !order.empty()) switch_to(app, order.back());
      break;
    }
    case FocusOmnibox:
      focus_omnibox(app);
      break;
    case Reload:
      on_target(app, [](content::ContentView& v) { content::reload(v); });
      break;
    case HardReload:
      // Page.reload of the DevTools protocol is used for its ignoreCache option, which fetches the
      // page again past the cache.
      on_target(app, [](content::ContentView& v) { content::call_devtools(v, "Page.reload", R"({"ignoreCache":true})"); });
      break;
    case Back:
      on_target(app, [](content::ContentView& v) { content::go_back(v); });
      break;
    case Forward:
      on_target(app, [](content::ContentView& v) { content::go_forward(v); });
      break;
    case Bookmark:
      page_command(app, C::ToggleBookmark{});
      break;
    case History:
      open_address(app, "history");
      break;
    case Downloads:
      open_address(app, "downloads");
      break;
    case Settings:
      open_address(app, "settings");
      break;
    case DevTools:
      // Takes the active tab even when a side app holds the focus, unlike reload, back and
      // forward; printing does the same.
      if (content::ContentView* v = active_view(app); v != nullptr && v->web) v->web->open_dev_tools();
      break;
    case Fullscreen:
      fullscreen(app);
      break;
    case Find:
      page_command(app, C::Find{});
      break;
    case Print:
      if (content::ContentView* v = active_view(app)) content::print(*v);
      break;
    case ToggleLayout:
      toggle_layout(app);
      break;
    case Overview:
      overview(app);
      break;
    case Reader:
      page_command(app, C::ToggleReader{});
      break;
    case BookmarksBar:
      app::set_setting(app, "showBookmarksBar", Value(!app.settings.show_bookmarks_bar));
      break;
    case TaskManager:
      open_address(app, "tasks");
      break;
    case SidePanelToggle:
      side::toggle_panel(app, "toggle");
      break;
    case SplitView:
      split::toggle(app);
      break;
    case Escape:
      escape(app);
      break;
    case SmallWindow:
      queue_window(app, WindowRequest::Kind::Small);
      break;
    case SpaceN:
      space(app, number);
      break;
  }
}

std::vector<std::uint64_t> collect_profile_tabs(const core::tabs::TabList& tabs, std::string_view key) {
  std::vector<std::uint64_t> out;
  for (const core::tabs::Tab& t : tabs.tabs()) {
    if (t.profile_key() == key) out.push_back(t.id);
  }
  return out;
}

// Keeps the order of ids and skips those no longer in the window. Private tabs always pass. A
// profile without an entry in current counts as being in space 0: with current holding only a = 2,
// a tab of profile a passes in space 2, and a tab of profile b passes in space 0 but not in space
// 1.
std::vector<std::uint64_t> keep_current_space(const std::vector<std::uint64_t>& ids, const AppState& app,
                                              const core::tabs::SpaceMap& current) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t id : ids) {
    const core::tabs::Tab* t = app.window.tabs.find(id);
    if (t == nullptr) continue;
    const auto space = current.find(t->profile);
    if (t->incognito || (space != current.end() ? t->space == space->second : t->space == 0)) out.push_back(id);
  }
  return out;
}

std::vector<std::uint64_t> tab_order(const AppState& app) {
  const core::tabs::TabList& tabs = app.window.tabs;
  const auto active = tabs.active();
  const core::tabs::Tab* tab = active ? tabs.find(*active) : nullptr;
  std::vector<std::uint64_t> candidates;
  // Without an active tab there is no profile to narrow to, so all profiles are walked even when
  // the setting is on.
  if (tab != nullptr && app.settings.profile_spaces) {
    candidates = collect_profile_tabs(tabs, tab->profile_key());
  } else {
    std::vector<std::string> order;
    for (const auto& p : app.profiles.profiles) order.push_back(p.id);
    candidates = tabs.ids_in_profile_order(std::span<const std::string>(order));
  }
  return keep_current_space(candidates, app, tabs.current_spaces());
}

}  // namespace talvo_browser::win::app
