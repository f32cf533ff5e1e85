/*
 * Checks how the program handles several windows while one is current. The current window's record
 * sits in state.window and the others are parked in state.windows; activate_window exchanges
 * records between the two places, which changes the parked order. Lookups by tab or view id
 * therefore have to work wherever a record happens to be, and CurrentWindow borrows the current
 * place for a scope. The remaining tests cover the focus order that picks the main window, marking
 * windows without a swap, and the queue of window requests.
 */
#include "win/multiwin/multiwin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app_state_fixture.h"

namespace talvo_browser::win::multiwin {
namespace {

using namespace std::chrono_literals;
using app::WindowKind;

// Ids in the order the records are parked, since that order is itself part of what the tests fix.
std::vector<WindowId> parked(const app::AppState& s) {
  std::vector<WindowId> ids;
  for (const auto& w : s.windows) ids.push_back(w.window_id);
  return ids;
}

TEST(WindowSwitch, ParkedListOrderAfterEachSwitch) {
  struct Case {
    int parked_windows;
    WindowId target;
    bool current;
    WindowId now_current;
    std::vector<WindowId> now_parked;
  };
  // Parked ids start as 1, 2, 3 with 0 current. Switching to 1 takes it out, puts the last record,
  // 3, in its slot and appends the old current one: {3, 2, 0}. When the target is itself last, as
  // 3 is, nothing has to fill a slot: {1, 2, 0}.
  const Case cases[] = {
      {2, 0, true, 0, {1, 2}},        // its own id: nothing to do
      {2, 7, false, 0, {1, 2}},       // no window has the id
      {2, 1, true, 1, {2, 0}},        // 0 current, 1 and 2 parked
      {3, 1, true, 1, {3, 2, 0}},     // the last record takes the target's slot
      {3, 3, true, 3, {1, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "target " << c.target << " of " << c.parked_windows);
    // A fresh state for each case, because a switch reorders the list for whatever follows.
    win::testing::AppStateFixture f;
    for (int i = 0; i < c.parked_windows; ++i) f.park_window();
    EXPECT_EQ(activate_window(f.state, c.target), c.current);
    EXPECT_EQ(f.state.window.window_id, c.now_current);
    EXPECT_EQ(parked(f.state), c.now_parked);
  }
}

TEST(WindowSwitch, SwitchingThereAndBackLeavesBothWindowsAsTheyWere) {
  win::testing::AppStateFixture f;
  const WindowId b = f.park_window(WindowKind::Peek);
  auto& a = f.state.window;
  // The two windows get differing values on purpose, so a field left behind by the swap shows up
  // in the comparison.
  a.insets = {1, 2, 3, 4};
  a.popup_hide_at = f.clock.monotonic() + 5s;
  a.page_fullscreen = 1;
  a.glass_applied = 2;
  a.popup_kind = "menu";
  a.popup_for_tab = 1;
  a.split_preview = {true, 1, 1, 3, 0.25};
  a.split_divider = {true, true, f.clock.monotonic() - 100ms, 12.5, 40};
  f.state.windows[0].split_preview = {true, 9, 8, 9, 0.75};
  f.state.windows[0].split_divider = {false, true, std::nullopt, 3, 4};
  // Window 1 numbers its tabs from 1000000001 and window 0 from 1, so tab ids stay distinct across
  // windows.
  f.state.windows[0].popup_for_tab = 1000000001;
  a.tabs.open("default", false, "https://a.example/", std::nullopt, true);
  a.views.emplace(1, content::ContentView{1, nullptr});
  f.state.windows[0].origin_window = 0;
  f.state.windows[0].ui_dirty = false;
  f.state.windows[0].tabs.open("default", false, "https://b.example/", std::nullopt, true);

  // Snapshots are taken by value before the swap. The native window and the shell view are
  // compared by address instead, to show that the same objects travel with their records.
  const app::WindowValues a_values = a.values(), b_values = f.state.windows[0].values();
  const platform::Window* a_native = a.main_window.get();
  const platform::WebView* b_shell = f.state.windows[0].shell_view.get();

  const content::ContentView* a_view = webview_by_id(f.state, 1);
  ASSERT_TRUE(activate_window(f.state, b));
  EXPECT_EQ(webview_by_id(f.state, 1), a_view);  // the view did not move with its record
  EXPECT_EQ(f.state.window.values(), b_values);
  EXPECT_EQ(f.state.window.shell_view.get(), b_shell);
  EXPECT_EQ(f.state.window.tabs.tabs()[0].id, 1000000001u);
  EXPECT_TRUE(f.state.window.views.empty());

  ASSERT_TRUE(activate_window(f.state, 0));
  EXPECT_EQ(f.state.window.values(), a_values);
  EXPECT_EQ(f.state.window.main_window.get(), a_native);
  EXPECT_EQ(f.state.window.popup_kind, "menu");
  EXPECT_EQ(f.state.window.views.count(1), 1u);
  EXPECT_EQ(f.state.windows[0].values(), b_values);
  EXPECT_EQ(f.state.windows[0].shell_view.get(), b_shell);
}

TEST(WindowFocus, FocusOrderAndTheMainWindow) {
  win::testing::AppStateFixture f;
  const WindowId normal = f.park_window();
  const WindowId small = f.park_window(WindowKind::Small);
  // No focus has been noted by the test yet, and the current window is a normal one.
  EXPECT_EQ(main_window(f.state), 0u);
  note_focus(f.state, normal);
  note_focus(f.state, small);  // secondary windows never enter the order
  EXPECT_EQ(f.state.focus_order, (std::vector<WindowId>{0, normal}));
  EXPECT_EQ(main_window(f.state), normal);
  // Focusing a window again moves its id to the end instead of adding it twice: {0, normal}
  // becomes {normal, 0}. The newest focus is last.
  note_focus(f.state, 0);
  note_focus(f.state, 9);  // recorded, though no window has it
  EXPECT_EQ(f.state.focus_order, (std::vector<WindowId>{normal, 0, 9}));
  EXPECT_EQ(main_window(f.state), 0u);  // 9 names no window

  // With no focused normal window left: the current when normal, else the first normal parked.
  f.state.focus_order = {small};
  // Small was the last parked record, so the list becomes {normal, 0}. Both are normal windows and
  // the first one wins.
  ASSERT_TRUE(activate_window(f.state, small));
  EXPECT_EQ(main_window(f.state), normal);
  f.state.windows.clear();
  EXPECT_EQ(normal_window(f.state), std::nullopt);  // nowhere for a tab to go
  // With no normal window left, main_window falls back to the current one, whereas normal_window
  // reports none.
  EXPECT_EQ(main_window(f.state), small);
}

TEST(WindowLookups, ViewsAreFoundInTheWindowThatHoldsThem) {
  win::testing::AppStateFixture f;
  const WindowId second = f.park_window();
  f.state.window.tabs.open("default", false, "https://a.example/", std::nullopt, true);
  const std::uint64_t parked_tab = f.state.windows[0].tabs.open("default", false, "https://b/", std::nullopt, true);
  f.state.windows[0].views.emplace(parked_tab, content::ContentView{parked_tab, nullptr});

  EXPECT_EQ(window_of_tab(f.state, 1), (WindowOfView{true, 0}));
  EXPECT_EQ(window_of_tab(f.state, parked_tab), (WindowOfView{true, second}));
  // No tab has id 2, so the result is the default value.
  EXPECT_EQ(window_of_tab(f.state, 2), WindowOfView{});
  // Ids from kSideViewIdBase up belong to side-app views, which are placed by side.host_window and
  // not by a search through tabs.
  f.state.side.host_window = second;
  EXPECT_EQ(window_of_tab(f.state, side::kSideViewIdBase + 3), (WindowOfView{true, second}));
  f.state.side.host_window = 8;
  // The host's id is still reported when no such window exists; the flag says that it was not
  // found.
  EXPECT_EQ(window_of_tab(f.state, side::kSideViewIdBase), (WindowOfView{false, 8}));

  EXPECT_EQ(webview_by_id(f.state, 1), nullptr);  // a tab without a view
  ASSERT_NE(webview_by_id(f.state, parked_tab), nullptr);
  EXPECT_EQ(webview_by_id(f.state, parked_tab)->id, parked_tab);
}

TEST(CurrentWindowGuard, MakesTheWindowCurrentForItsScopeAndNests) {
  win::testing::AppStateFixture f;
  for (int i = 0; i < 2; ++i) f.park_window();
  {
    // The guard must be a named object: the window stays current for as long as it lives.
    const CurrentWindow one(f.state, 1);
    EXPECT_TRUE(one);
    EXPECT_EQ(f.state.window.window_id, 1u);
    {
      const CurrentWindow two(f.state, 2);
      EXPECT_EQ(f.state.window.window_id, 2u);
    }
    // The inner guard gives back the window that was current when it was made, 1, and not the
    // first one.
    EXPECT_EQ(f.state.window.window_id, 1u);
    // A guard for an unknown id tests false and leaves the current window alone, both now and when
    // it ends.
    const CurrentWindow missing(f.state, 9);
    EXPECT_FALSE(missing);
    EXPECT_EQ(f.state.window.window_id, 1u);
  }
  EXPECT_EQ(f.state.window.window_id, 0u);
  std::vector<WindowId> seen;
  // The current window is visited first. The order of the others is not checked, as swapping may
  // change it.
  for_each_window(f.state, [&](app::BrowserWindow& w) { seen.push_back(w.window_id); });
  EXPECT_EQ(seen.front(), 0u);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(f.state.window.window_id, 0u);
}

TEST(WindowVisit, EveryWindowMarkedAndNoneSwapped) {
  win::testing::AppStateFixture f;
  for (int i = 0; i < 4; ++i) f.park_window();
  f.state.window.ui_dirty = false;
  for (auto& w : f.state.windows) w.ui_dirty = false;
  mark_all_windows(f.state);
  EXPECT_EQ(f.state.window.window_id, 0u);
  // An unchanged order shows that no record was swapped. Going to 1 and back with activate_window
  // would have left {4, 2, 3, 1}.
  EXPECT_EQ(parked(f.state), (std::vector<WindowId>{1, 2, 3, 4}));
  EXPECT_TRUE(f.state.window.ui_dirty);
  for (const auto& w : f.state.windows) EXPECT_TRUE(w.ui_dirty) << w.window_id;
}

TEST(WindowRequests, QueuedAndTheWindowWokenAtOnce) {
  win::testing::AppStateFixture f;
  // The next wake is set 10 s ahead, so the final check proves that a request pulls it forward to
  // now.
  f.state.window.wake_at = f.clock.monotonic() + 10s;
  app::WindowRequest r;
  r.kind = app::WindowRequest::Kind::Small;
  r.url = "https://a.example/";
  new_window(f.state, r);
  // An empty request is valid and means a plain new window.
  new_window(f.state, {});
  ASSERT_EQ(f.state.window_requests.size(), 2u);
  EXPECT_EQ(f.state.window_requests[0].url, "https://a.example/");
  EXPECT_EQ(f.state.window_requests[1].kind, app::WindowRequest::Kind::NewWindow);
  EXPECT_EQ(f.state.window.wake_at, f.clock.monotonic());
}

}  // namespace
}  // namespace talvo_browser::win::multiwin
