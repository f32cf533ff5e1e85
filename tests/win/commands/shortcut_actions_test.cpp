/*
 * Runs keyboard shortcut actions by their numeric code through run_shortcut_action and checks the
 * outcome in the application state, in the calls recorded by the fake platform or in the messages
 * sent to the shell. The later tests cover which window an action lands in when a small window is
 * current, and the tab order that next and previous tab walk through. That order depends on the
 * active tab, its profile, its space and the profile_spaces setting.
 */
#include "win/commands/shortcut_actions.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/log/recent_actions.h"
#include "core/omnibox.h"
#include "tabs_fixture.h"
#include "test_support.h"
#include "win/app/chrome/layout.h"
#include "win/app/popups/popup.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::app {
namespace {

using core::json::Value;

// Two web tabs of the default profile, the second one active.
struct Shortcuts {
  talvo_browser::testing::TempDir data;
  // The members depend on their order: the data folder comes before the fixture that takes its
  // path, and both come before the tabs opened through it. Opening a before b leaves b active.
  testing::TabsFixture f{data.path()};
  AppState& app = f.state;
  std::uint64_t a = f.open("https://a.example/");
  std::uint64_t b = f.open("https://b.example/");

  // Needs an active tab, as the optional is read without a check.
  std::uint64_t active() const { return *app.window.tabs.active(); }
  const core::tabs::Tab& active_tab() const { return *app.window.tabs.find(active()); }
  bool recorded(const std::string& line) { return f.platform.recorder().called(line); }
  // The start of a recorded call for this tab's view, with a trailing space so that the action's
  // words can be appended directly.
  std::string view_of(std::uint64_t tab) { return "view " + std::to_string(f.view(tab).number()) + " "; }
  // Looks for the exact JSON text among all messages, so key order and spacing count.
  bool shell_got(const std::string& json) {
    const auto m = f.shell_messages();
    return std::ranges::find(m, json) != m.end();
  }
};

TEST(ShortcutActions, EachActionOnce) {
  struct Case {
    const char* name;
    std::uint8_t action;
    std::uint8_t number;
    // before brings the window into the state the case needs, and done decides from the state,
    // calls or messages whether the action took effect.
    std::function<void(Shortcuts&)> before;
    std::function<bool(Shortcuts&)> done;
  };
  auto none = [](Shortcuts&) {};
  // Captures a string_view by value, which is sound for the string literals passed here; a
  // temporary string would be gone by the time the check runs.
  auto internal = [](std::string_view page) {
    return [page](Shortcuts& s) { return s.active_tab().url == core::omnibox::internal_page_url(page); };
  };
  const Case cases[] = {
      {"newTab", 0, 0, none, [](Shortcuts& s) { return s.active() > s.b && !s.active_tab().incognito; }},
      {"newWindow", 1, 0, none,
       [](Shortcuts& s) {
         // The action does not create the window itself. It queues a request and sets wake_at to
         // the clock's present time, so that the window is due at once.
         return s.app.window_requests.size() == 1 && s.app.window_requests[0].kind == WindowRequest::Kind::NewWindow &&
                s.app.window.wake_at == s.f.clock.monotonic();
       }},
      {"newIncognitoTab", 2, 0, none, [](Shortcuts& s) { return s.active_tab().incognito; }},
      {"closeTab", 3, 0, none, [](Shortcuts& s) { return s.app.window.tabs.find(s.b) == nullptr; }},
      {"reopenClosedTab", 4, 0,
       [](Shortcuts& s) { s.app.closed_tabs.push_back({"default", "https://c.example/", false}); },
       [](Shortcuts& s) { return s.active_tab().url == "https://c.example/" && s.app.closed_tabs.empty(); }},
      {"nextTab wraps", 5, 0, none, [](Shortcuts& s) { return s.active() == s.a; }},
      {"prevTab", 6, 0, none, [](Shortcuts& s) { return s.active() == s.a; }},
      {"tab1", 7, 0, none, [](Shortcuts& s) { return s.active() == s.a; }},
      {"lastTab", 8, 0, [](Shortcuts& s) { activate_tab(s.app, s.a); }, [](Shortcuts& s) { return s.active() == s.b; }},
      {"focusOmnibox", 9, 0, none, [](Shortcuts& s) { return s.shell_got(R"({"type":"focusOmnibox"})"); }},
      {"reload", 10, 0, none, [](Shortcuts& s) { return s.recorded(s.view_of(s.b) + "reload"); }},
      {"hardReload", 11, 0, none,
       [](Shortcuts& s) { return s.recorded(s.view_of(s.b) + "reload bypassing cache"); }},
      {"back", 12, 0, none, [](Shortcuts& s) { return s.recorded(s.view_of(s.b) + "back"); }},
      {"forward", 13, 0, none, [](Shortcuts& s) { return s.recorded(s.view_of(s.b) + "forward"); }},
      {"bookmark", 14, 0, none, [](Shortcuts& s) { return s.app.bookmarks.contains("default"); }},
      {"history", 15, 0, none, internal("history")},
      {"downloads", 16, 0, none, internal("downloads")},
      {"settings", 17, 0, none, internal("settings")},
      {"devTools", 18, 0, none, [](Shortcuts& s) { return s.recorded(s.view_of(s.b) + "dev tools"); }},
      {"fullscreen of the window", 19, 0, none, [](Shortcuts& s) { return s.app.window.window_fullscreen; }},
      {"fullscreen of a page", 19, 0, [](Shortcuts& s) { s.app.window.page_fullscreen = s.b; },
       [](Shortcuts& s) {
         // When a page holds fullscreen, the same action asks that page to leave it by script, and
         // the window's own fullscreen flag must stay off.
         return !s.app.window.window_fullscreen &&
                s.recorded(s.view_of(s.b) + "script document.exitFullscreen && document.exitFullscreen()");
       }},
      {"find", 20, 0, none,
       [](Shortcuts&) { return core::ipc::recent_actions_text(1).ends_with("Shell Find"); }},
      {"print", 21, 0, none, [](Shortcuts& s) { return s.recorded(s.view_of(s.b) + "print"); }},
      {"toggleLayout", 22, 0, none,
       [](Shortcuts& s) { return s.app.settings.tab_layout == core::settings::TabLayout::Vertical; }},
      {"toggleLayout from unified", 22, 0,
       [](Shortcuts& s) { s.app.settings.tab_layout = core::settings::TabLayout::Unified; },
       [](Shortcuts& s) { return s.app.settings.tab_layout == core::settings::TabLayout::Horizontal; }},
      {"overview opens", 23, 0, none, [](Shortcuts& s) { return s.shell_got(R"({"open":true,"type":"overviewToggle"})"); }},
      {"overview closes", 23, 0, [](Shortcuts& s) { s.app.window.overview_open = true; },
       [](Shortcuts& s) { return s.shell_got(R"({"type":"overviewToggle"})"); }},
      {"reader", 24, 0, none,
       [](Shortcuts&) { return core::ipc::recent_actions_text(1).ends_with("Shell ToggleReader"); }},
      {"bookmarksBar", 25, 0, none, [](Shortcuts& s) { return s.app.settings.show_bookmarks_bar; }},
      {"taskManager", 26, 0, none, internal("tasks")},
      {"sidePanel", 27, 0, none, [](Shortcuts& s) { return s.active() == s.b; }},
      {"splitView ends the split", 28, 0, [](Shortcuts& s) { s.app.window.tabs.split_with(s.a, s.b); },
       [](Shortcuts& s) { return !s.app.window.tabs.split() && s.app.session_dirty && s.app.window.ui_dirty; }},
      {"escape closes the popup", 29, 0,
       [](Shortcuts& s) { show_popup(s.app, "menu", {}, Value::object(), false, "below"); },
       [](Shortcuts& s) { return !s.app.window.popup.open; }},
      {"escape leaves fullscreen", 29, 0, [](Shortcuts& s) { toggle_fullscreen(s.app); },
       [](Shortcuts& s) { return !s.app.window.window_fullscreen; }},
      {"escape in a peek window", 29, 0, [](Shortcuts& s) { s.app.window.window_kind = WindowKind::Peek; },
       [](Shortcuts& s) { return s.app.close_requested; }},
      {"escape with nothing to do", 29, 0, none, [](Shortcuts& s) { return !s.app.close_requested; }},
      {"smallWindow", 30, 0, none,
       [](Shortcuts& s) {
         return s.app.window_requests.size() == 1 && s.app.window_requests[0].kind == WindowRequest::Kind::Small;
       }},
      {"space1", 31, 0, none, [](Shortcuts& s) { return s.active() == s.b; }},
      {"unknown code", 32, 0, none, [](Shortcuts& s) { return s.active() == s.b && s.app.window_requests.empty(); }},
  };
  for (const Case& c : cases) {
    // A fresh window for each case, so that no case sees tabs, settings or requests left by
    // another.
    Shortcuts s;
    c.before(s);
    // Opening tabs and the before step may record calls too. Clearing them here means that a match
    // can only come from the action itself.
    s.f.platform.recorder().clear_calls();
    run_shortcut_action(s.app, c.action, c.number);
    EXPECT_TRUE(c.done(s)) << c.name;
  }
}

TEST(ShortcutActions, AbsentTargetsDoNothing) {
  // These actions act on an existing tab, on a closed one or on a space. With no tab open they
  // must neither fail nor open a tab of their own.
  for (std::uint8_t action : {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 18, 21, 31}) {
    testing::TabsFixture f;
    f.state.window.shell_ready = true;
    run_shortcut_action(f.state, action, 0);
    // The cast to int prints the code as a number; a std::uint8_t would be streamed as a
    // character.
    EXPECT_TRUE(f.state.window.tabs.tabs().empty()) << int(action);
  }
  Shortcuts s;
  // The number counts from zero: 0 is the first tab, as in the tab1 case, so 2 asks for a third
  // tab where only two exist.
  run_shortcut_action(s.app, 7, 2);  // tab3 of two
  EXPECT_EQ(s.active(), s.b);
}

// Closing a tab acts on the small window itself, while a new tab must go to a normal window, which
// then becomes current and gets the focus.
TEST(ShortcutActions, SmallWindowActionsMoveToTheLastFocusedNormalWindow) {
  Shortcuts s;
  const WindowId normal = s.app.window.window_id;
  const WindowId other = s.f.park_window();
  const WindowId small = s.f.park_window(WindowKind::Small);
  // Both normal windows are candidates. The one at the back of this list, other, is expected to
  // receive the new tab.
  s.app.focus_order = {normal, other};
  for (BrowserWindow& w : s.app.windows) w.main_window->show();
  // Makes the small window current, so app.window refers to it from here on.
  ASSERT_TRUE(multiwin::activate_window(s.app, small));
  const std::uint64_t small_tab = s.app.window.tabs.open("default", false, "https://s.example/", std::nullopt, true);

  // Closing stays in the small window.
  run_shortcut_action(s.app, 3, 0);
  EXPECT_EQ(s.app.window.window_id, small);
  EXPECT_EQ(s.app.window.tabs.find(small_tab), nullptr);

  // Gives the small window a tab again after the close above, so that the new-tab action starts
  // from a window in use.
  s.app.window.tabs.open("default", false, "https://s.example/", std::nullopt, true);
  // Drops the calls made while windows were shown and activated, so that the focus checked below
  // must come from the shortcut.
  s.f.platform.recorder().clear_calls();
  run_shortcut_action(s.app, 0, 0);
  // app.window has changed to the other window, and the single tab counted next is the one the
  // action has just opened there.
  EXPECT_EQ(s.app.window.window_id, other);
  EXPECT_EQ(s.app.window.tabs.tabs().size(), 1u);
  EXPECT_TRUE(s.recorded("window " + std::to_string(s.app.window.main_window->id()) + " focus"));
}

TEST(TabOrder, ProfilesSpacesAndPrivateTabs) {
  testing::AppStateFixture f;
  AppState& app = f.state;
  app.profiles = core::profiles::ProfileStore::make_default();
  app.profiles.profiles.push_back({"work", "Công việc", "#000000", 1});
  auto& tabs = app.window.tabs;
  // The tabs are opened with profiles and private ones mixed, and a work tab first, so that the
  // expected orders cannot be mere opening order.
  const auto w1 = tabs.open("work", false, "https://w1/", std::nullopt, false);
  const auto d1 = tabs.open("default", false, "https://d1/", std::nullopt, false);
  const auto p1 = tabs.open("default", true, "https://p1/", std::nullopt, false);
  const auto d2 = tabs.open("default", false, "https://d2/", std::nullopt, false);
  const auto p2 = tabs.open("work", true, "https://p2/", std::nullopt, false);
  const auto d3 = tabs.open("default", false, "https://d3/", std::nullopt, false);
  // Moves d3 out of the default space, which is why it appears in none of the expected orders.
  tabs.set_space(d3, 2);
  using V = std::vector<std::uint64_t>;

  struct Case {
    const char* name;
    std::uint64_t active;
    bool profile_spaces;
    V want;
  };
  // With profile_spaces on, the active tab decides: d1 gives the ordinary tabs of its profile, and
  // p1 gives the private tabs of both profiles. With it off, the profiles follow one another as in
  // the store, so d1 and d2 come before w1 although w1 was opened first, and the private tabs come
  // last.
  const Case cases[] = {
      {"the active tab's profile", d1, true, V{d1, d2}},
      {"every private tab as one", p1, true, V{p1, p2}},
      {"all profiles in store order", d1, false, V{d1, d2, w1, p1, p2}},
  };
  for (const Case& c : cases) {
    // Activation has to come before tab_order, which starts from the active tab.
    tabs.activate(c.active);
    app.settings.profile_spaces = c.profile_spaces;
    EXPECT_EQ(tab_order(app), c.want) << c.name;
  }
}

TEST(TabOrder, TheCurrentSpaceOfTheProfile) {
  Shortcuts s;
  auto& tabs = s.app.window.tabs;
  const auto c = s.f.open("https://c.example/");
  tabs.set_space(c, 3);
  // b and c now share space 3 while a stays in the default space.
  tabs.set_space(s.b, 3);
  activate_tab(s.app, s.b);
  // Space 3 is current: the default space's tab a is skipped both ways.
  EXPECT_EQ(tab_order(s.app), (std::vector<std::uint64_t>{s.b, c}));
  run_shortcut_action(s.app, 5, 0);
  EXPECT_EQ(s.active(), c);
  // c is the last tab of the space, so next wraps round to b and not to a, the first tab of the
  // window.
  run_shortcut_action(s.app, 5, 0);
  EXPECT_EQ(s.active(), s.b);
  // Previous from b wraps the other way, to c, although a stands directly before b in the window.
  run_shortcut_action(s.app, 6, 0);
  EXPECT_EQ(s.active(), c);
  // Ids the list does not hold are dropped.
  EXPECT_EQ(keep_current_space({s.b, 999}, s.app, {{"default", 3}}), std::vector<std::uint64_t>{s.b});
}

}  // namespace
}  // namespace talvo_browser::win::app
