/*
 * Checks where new browser windows are placed, then opens them for real on the fake platform. The
 * placement tests are pure arithmetic: a request, the geometry of the source window, the monitors
 * and the cursor go in, and a size in logical pixels with an optional position in physical pixels
 * comes out. The later tests pass requests to `open_window` and read the shared state back. There
 * `state.window` is the current window and `state.windows` holds the parked ones, so which of the
 * two a window ends up in is part of what is tested.
 */
#include "win/app/chrome/window_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tabs_fixture.h"
#include "test_support.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::app {
namespace {

using platform::PhysicalPoint;
using platform::ScreenInfo;

// The work area equals the bounds, so no taskbar or dock enters the expected numbers. Position and
// size are physical pixels; `scale` turns them into logical ones.
ScreenInfo monitor(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, double scale = 1.0) {
  ScreenInfo s;
  s.bounds = {x, y, w, h};
  s.work_area = s.bounds;
  s.scale = scale;
  return s;
}

// Converting an out-of-range or NaN double to an integer with a plain cast is undefined in C++, so
// these inputs need defined results: fractions are cut toward zero, large values stop at the int32
// limits and NaN gives 0.
TEST(WindowPlacement, TruncSaturatesAndTakesNanAsZero) {
  EXPECT_EQ(trunc_i32(54.9), 54);
  EXPECT_EQ(trunc_i32(-54.9), -54);
  EXPECT_EQ(trunc_i32(std::nan("")), 0);
  EXPECT_EQ(trunc_i32(1e12), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(trunc_i32(-1e12), std::numeric_limits<std::int32_t>::min());
}

TEST(WindowPlacement, MonitorTestsAreHalfOpen) {
  const ScreenInfo m = monitor(0, 0, 1920, 1080);
  struct Case {
    const char* what;
    bool got;
    bool expected;
  };
  // The left and right edges are judged differently for the player. On the left 15 px may hang off
  // but 25 may not. On the right more than half must show: at x = 1728 exactly 192 of its 384 px
  // are visible and it fails, at 1727 there are 193 and it passes.
  const Case cases[] = {
      {"point at the origin", point_on_monitor(m, 0, 0), true},
      {"point on the right edge", point_on_monitor(m, 1920, 10), false},
      {"point below", point_on_monitor(m, 10, 1080), false},
      {"player 15 px left", mini_player_on_monitor(m, -15, 100, 384, 132), true},
      {"player 25 px left", mini_player_on_monitor(m, -25, 100, 384, 132), false},
      {"player half off the right", mini_player_on_monitor(m, 1920 - 192, 100, 384, 132), false},
      {"player just in", mini_player_on_monitor(m, 1920 - 193, 100, 384, 132), true},
      {"position 1850, 1000", position_fits_monitor(m, 1850, 1000), false},
      {"position -40, 100", position_fits_monitor(m, -40, 100), true},
      {"position -51, 100", position_fits_monitor(m, -51, 100), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(WindowPlacement, EachRequestKind) {
  const ScreenInfo m = monitor(0, 0, 1920, 1080);
  SourceGeometry normal;
  normal.outer = {100, 50};
  normal.client_origin = {100, 50};
  normal.client = {900, 400};
  normal.nearest = m;
  // Still has the 900 x 400 client size, so the expected 1180 x 760 shows that the size of a
  // maximized window is not copied, while its position is still used.
  SourceGeometry maximized = normal;
  maximized.maximized_or_fullscreen = true;
  SourceGeometry scaled = normal;
  scaled.scale = 1.5;
  scaled.client = {1500, 900};
  SourceGeometry peek;
  // The outer position is left unset: a peek is laid out from the client area and the inset at its
  // top.
  peek.client_origin = {200, 100};
  peek.client = {1000, 700};
  peek.top_inset = 90;

  auto request = [](WindowRequest::Kind kind) {
    WindowRequest r;
    r.kind = kind;
    return r;
  };
  // `follow_cursor` is what makes the cursor count. The plain detach case also passes a cursor and
  // still lands beside its source.
  WindowRequest follow = request(WindowRequest::Kind::DetachTab);
  follow.follow_cursor = true;
  auto saved = [&](std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
    WindowRequest r = request(WindowRequest::Kind::Restore);
    r.saved = core::tabs::SavedWindow{};
    r.saved->x = x;
    r.saved->y = y;
    r.saved->width = w;
    r.saved->height = h;
    return r;
  };
  struct Case {
    const char* what;
    WindowRequest request;
    SourceGeometry source;
    std::optional<PhysicalPoint> cursor;
    Placement expected;
  };
  // New windows shift by 36 logical px: from (100, 50) to (136, 86) at scale 1, and by 54 to (154,
  // 104) at 1.5, where the 1500 x 900 client becomes 1000 x 600. A height of 400 is raised to 420.
  // Following the cursor subtracts 150 and 20 logical px: at 1.5, (700, 300) gives (475, 270), and
  // an unreadable pointer counts as (0, 0). The peek is centred with 80 px on both sides and 14 px
  // free below the inset and above the bottom: 100 + 90 + 14 = 204, and 700 - 90 - 28 = 582.
  const Case cases[] = {
      {"new window from 900 x 400", request(WindowRequest::Kind::NewWindow), normal, {}, {900, 420, PhysicalPoint{136, 86}}},
      {"new window from a maximized one", request(WindowRequest::Kind::NewWindow), maximized, {}, {1180, 760, PhysicalPoint{136, 86}}},
      {"link window at scale 1.5", request(WindowRequest::Kind::OpenUrl), scaled, {}, {1000, 600, PhysicalPoint{154, 104}}},
      {"detach without the cursor", request(WindowRequest::Kind::DetachTab), normal, PhysicalPoint{700, 300}, {900, 420, PhysicalPoint{136, 86}}},
      {"detach with the cursor at 1.5", follow, scaled, PhysicalPoint{700, 300}, {1000, 600, PhysicalPoint{475, 270}}},
      {"detach, pointer unreadable", follow, normal, std::nullopt, {900, 420, PhysicalPoint{-150, -20}}},
      {"restore system-placed", saved(-1, -1, 800, 600), normal, {}, {800, 600, std::nullopt}},
      {"restore too far right", saved(1850, 1000, 800, 600), normal, {}, {800, 600, std::nullopt}},
      {"restore slightly off the left", saved(-40, 100, 800, 600), normal, {}, {800, 600, PhysicalPoint{-40, 100}}},
      {"restore 400 wide", saved(10, 10, 400, 600), normal, {}, {1180, 760, PhysicalPoint{10, 10}}},
      {"peek over 1000 x 700 with inset 90", request(WindowRequest::Kind::Peek), peek, {}, {840, 582, PhysicalPoint{280, 204}}},
  };
  // Saved positions are judged against this list. One that does not fit it, such as (1850, 1000),
  // is dropped and the position stays empty, while the saved size is kept.
  const ScreenInfo monitors[] = {m};
  for (const Case& c : cases) {
    EXPECT_EQ(place_window(c.request, c.source, monitors, c.cursor), c.expected) << c.what;
  }
}

TEST(WindowPlacement, SmallWindowsStepDownAndComeBackAtTheSeventh) {
  const ScreenInfo first = monitor(0, 0, 1920, 1080);
  const ScreenInfo second = monitor(1920, 0, 2560, 1440, 2.0);
  const ScreenInfo monitors[] = {first, second};
  WindowRequest small;
  small.kind = WindowRequest::Kind::Small;
  SourceGeometry g;
  g.nearest = first;
  // The first place leaves 32 px at the right: 1920 - 480 - 32 = 1408. Each further window goes 28
  // px left and 28 px down, until with six already open the seventh starts over at the first
  // place.
  const PhysicalPoint expected[] = {{1408, 72}, {1380, 100}, {1352, 128}, {1324, 156}, {1296, 184}, {1268, 212}, {1408, 72}};
  for (std::uint32_t n = 0; n < 7; ++n) {
    g.small_windows = n;
    const Placement p = place_window(small, g, monitors, PhysicalPoint{5, 5});
    EXPECT_EQ(p.position, expected[n]) << n;
    EXPECT_EQ(p.width, 480);
    EXPECT_EQ(p.height, 700);
  }
  // The cursor on the second monitor (scale 2): 1280 x 720 logical there.
  g.small_windows = 0;
  // Offsets grow with the scale while the size stays logical: (480 + 32) * 2 = 1024 px from the
  // right edge and 72 * 2 = 144 from the top. The height drops from 700 to 570 because only 720
  // logical px are available. The cursor wins over `nearest`, which is still the first monitor.
  const Placement on_second = place_window(small, g, monitors, PhysicalPoint{3000, 10});
  EXPECT_EQ(on_second, (Placement{480, 570, PhysicalPoint{1920 + 2560 - 1024, 144}}));
  // No cursor: the monitor nearest the window.
  EXPECT_EQ(place_window(small, g, monitors, std::nullopt).position, (PhysicalPoint{1408, 72}));
}

class OpenWindowTest : public ::testing::Test {
 protected:
  OpenWindowTest() { f_.state.window.main_window->show(); }

  // The order of these members matters: `f_` is built from the path of `data_`, and since
  // destruction runs backwards the directory outlives the fixture that uses it.
  talvo_browser::testing::TempDir data_;
  testing::TabsFixture f_{data_.path()};
  talvo_browser::testing::LogCapture log_;

  // Compares the whole message, so a changed count or window number in the text fails the test.
  bool logged(std::string_view text) const {
    for (const auto& l : log_.lines()) {
      if (l.message == text) return true;
    }
    return false;
  }
};

TEST_F(OpenWindowTest, ANewWindowOpensCurrentWithItsChromeAndANewTab) {
  WindowRequest r;
  r.kind = WindowRequest::Kind::NewWindow;
  open_window(f_.state, f_.platform, r);
  EXPECT_TRUE(logged("mở cửa sổ 1 (2 cửa sổ)"));
  // Taken after `open_window`, since opening makes the new window the current one; the main window
  // is then among the parked ones.
  const BrowserWindow& w = f_.state.window;
  EXPECT_EQ(w.window_id, 1u);
  EXPECT_EQ(f_.state.next_window_id, 2u);
  ASSERT_TRUE(w.main_window && w.shell_view && w.popup_window && w.popup_view);
  EXPECT_TRUE(w.main_window->visible());
  ASSERT_EQ(w.tabs.tabs().size(), 1u);
  // A window's tab ids start at a number derived from its window id, here 1.
  EXPECT_EQ(w.tabs.tabs()[0].id, first_tab_id(1));
  EXPECT_EQ(f_.state.focus_order.back(), 1u);
  EXPECT_TRUE(w.ui_dirty);
  EXPECT_TRUE(f_.state.session_dirty);
}

// A saved window with one tab of the default profile.
WindowRequest restore_request() {
  WindowRequest r;
  r.kind = WindowRequest::Kind::Restore;
  // `saved` is optional and must be given a value before its tabs can be filled in.
  r.saved = core::tabs::SavedWindow{};
  r.saved->tabs.push_back(core::tabs::SavedTab{});
  r.saved->tabs.back().url = "https://a.example/";
  r.saved->tabs.back().profile = "default";
  return r;
}

TEST_F(OpenWindowTest, RestoredWindowsOpenBehindTheMainWindow) {
  for (int i = 0; i < 3; ++i) {
    open_window(f_.state, f_.platform, restore_request());
  }
  EXPECT_EQ(f_.state.window.window_id, 0u);
  EXPECT_EQ(f_.state.windows.size(), 3u);
  // Restored windows stay out of the focus order, which still names just the main window, and they
  // are parked without ever having become current.
  EXPECT_EQ(f_.state.focus_order, std::vector<WindowId>{0});
  for (const BrowserWindow& w : f_.state.windows) {
    ASSERT_EQ(w.tabs.tabs().size(), 1u);
    EXPECT_EQ(w.tabs.tabs()[0].id, first_tab_id(w.window_id));
    EXPECT_TRUE(w.main_window->visible());
    EXPECT_EQ(w.tabs.active(), w.tabs.tabs()[0].id);
  }
}

// A window manager focuses a window shown the ordinary way even while the user's window is in
// front, and then nothing asks for the focus back; one that has not focused the user's window
// yet stacks the new one over it.
TEST_F(OpenWindowTest, RestoredWindowsShowWithoutTheFocusUnderTheMainWindow) {
  // The platform's own id, which the recorded calls are written with. It is a different number
  // space from the app's `window_id`, which is 0 for this window.
  const platform::WindowId main_native = f_.state.window.main_window->id();
  struct Case {
    const char* what;
    platform::WindowId foreground;
    bool main_focused;  // asked for the focus after the restored windows were shown
  };
  const Case cases[] = {
      {"the main window already in front", main_native, false},
      {"no window in front yet", 0, true},
  };
  for (const Case& c : cases) {
    f_.desktop.foreground = c.foreground;
    // Both cases share one fixture, so calls from the first must not count in the second. Windows
    // do pile up, which is why `before` marks where this round's begin.
    f_.platform.recorder().clear_calls();
    const std::size_t before = f_.state.windows.size();
    for (int i = 0; i < 2; ++i) {
      open_window(f_.state, f_.platform, restore_request());
    }
    ASSERT_EQ(f_.state.windows.size(), before + 2) << c.what;
    const std::vector<std::string>& calls = f_.platform.recorder().calls();
    // Gives the index of the last matching call, or -1 if there is none. Searching backwards, a
    // match on the fourth of five calls is one step from `rbegin`, so 5 - 1 - 1 = 3.
    const auto last = [&](const std::string& line) {
      const auto it = std::ranges::find(calls.rbegin(), calls.rend(), line);
      return it == calls.rend() ? -1 : static_cast<int>(calls.rend() - it) - 1;
    };
    int last_shown = -1;
    for (std::size_t i = before; i < f_.state.windows.size(); ++i) {
      const platform::WindowId restored = f_.state.windows[i].main_window->id();
      EXPECT_EQ(last(fmt::format("window {} show", restored)), -1) << c.what;
      last_shown = std::max(last_shown, last(fmt::format("window {} show without focus", restored)));
    }
    ASSERT_NE(last_shown, -1) << c.what;
    // The raise has to come after the last restored window is shown, or that window would be left
    // on top of the main one.
    EXPECT_GT(last(fmt::format("window {} raise", main_native)), last_shown) << c.what;
    // A focus call that was never made gives -1, which is below `last_shown`, so absence reads as
    // false and matches the case where the main window is already in front.
    EXPECT_EQ(last(fmt::format("window {} focus", main_native)) > last_shown, c.main_focused) << c.what;
    EXPECT_EQ(f_.state.window.window_id, 0u) << c.what;
    EXPECT_EQ(f_.state.focus_order, std::vector<WindowId>{0}) << c.what;
  }
}

TEST_F(OpenWindowTest, AFailingShellViewPutsTheDetachedTabBackWithItsPage) {
  const std::uint64_t a = f_.open("https://a.example/");
  const std::uint64_t b = f_.open("https://b.example/");
  // The address of the page's view, kept to show later that the very same object came back and not
  // a page loaded anew.
  platform::WebView* page = f_.state.window.views.at(b).web.get();
  const std::size_t windows_before = f_.platform.windows().windows().size();
  // The failure hits the next view creation and is then used up; the parked window test relies on
  // this when its second attempt succeeds.
  f_.platform.recorder().fail("create_view", "gãy");
  WindowRequest r;
  r.kind = WindowRequest::Kind::DetachTab;
  r.tab = b;
  open_window(f_.state, f_.platform, r);
  bool error = false;
  for (const auto& l : log_.lines()) {
    error |= l.level == core::log::Level::Error && l.message.starts_with("không mở được cửa sổ mới: ") &&
             l.message.find("gãy") != std::string::npos;
  }
  EXPECT_TRUE(error);
  EXPECT_TRUE(f_.state.windows.empty());
  // The native window count is back to what it was, so nothing half built is left on screen, and
  // the unchanged `next_window_id` shows that a failed attempt uses up no number.
  EXPECT_EQ(f_.platform.windows().windows().size(), windows_before);
  ASSERT_NE(f_.state.window.tabs.find(b), nullptr);
  EXPECT_NE(f_.state.window.tabs.find(a), nullptr);
  EXPECT_EQ(f_.state.window.views.at(b).web.get(), page);
  EXPECT_EQ(f_.state.next_window_id, 1u);
}

TEST_F(OpenWindowTest, ATabLeavesAParkedWindowWhicheverWindowIsCurrent) {
  const WindowId holder = f_.park_window();
  (void)multiwin::activate_window(f_.state, holder);
  const std::uint64_t a = f_.open("https://a.example/");
  const std::uint64_t b = f_.open("https://b.example/");
  // Gives the holder a known place, so the expected (236, 136) below, 36 px further each way, can
  // only come from the window the tab left and not from the current one.
  f_.native(f_.state.window).set_outer_position({200, 100});
  platform::WebView* page = f_.state.window.views.at(b).web.get();
  (void)multiwin::activate_window(f_.state, 0);
  // Remembered to show at the end that window 0, current when the request is made, neither gains
  // nor loses a tab.
  const std::size_t first_tabs = f_.state.window.tabs.tabs().size();
  WindowRequest r;
  r.kind = WindowRequest::Kind::DetachTab;
  r.tab = b;

  // No window could be made: the tab is back in its window with its page, and nothing else moved.
  f_.platform.recorder().fail("create_view", "gãy");
  open_window(f_.state, f_.platform, r);
  EXPECT_EQ(f_.state.window.window_id, 0u);
  const BrowserWindow* from = multiwin::window_by_id(f_.state, holder);
  ASSERT_NE(from->tabs.find(b), nullptr);
  EXPECT_EQ(from->views.at(b).web.get(), page);
  // The view must also be hosted by its old window again; having the tab back in the list would
  // not be enough to show the page there.
  EXPECT_EQ(page->host_window(), from->main_window->id());

  // The new window takes the tab live and the focus, placed beside the window the tab left.
  open_window(f_.state, f_.platform, r);
  const BrowserWindow& w = f_.state.window;
  EXPECT_EQ(w.window_id, holder + 1);
  EXPECT_EQ(w.tabs.active(), b);
  EXPECT_EQ(w.views.at(b).web.get(), page);
  EXPECT_EQ(page->host_window(), w.main_window->id());
  EXPECT_EQ(w.main_window->outer_position(), (PhysicalPoint{236, 136}));
  EXPECT_EQ(f_.state.focus_order.back(), w.window_id);
  // Looked up again because opening a window changes which windows are parked, so the earlier
  // pointer may no longer refer to the holder.
  from = multiwin::window_by_id(f_.state, holder);
  EXPECT_EQ(from->tabs.tabs().size(), 1u);
  EXPECT_EQ(from->tabs.active(), a);
  EXPECT_EQ(multiwin::window_by_id(f_.state, 0)->tabs.tabs().size(), first_tabs);
}

TEST_F(OpenWindowTest, DetachMovesThePageLiveAndALoneTabStays) {
  const std::uint64_t lone = f_.open("https://a.example/");
  WindowRequest r;
  r.kind = WindowRequest::Kind::DetachTab;
  r.tab = lone;
  open_window(f_.state, f_.platform, r);
  EXPECT_TRUE(f_.state.windows.empty());  // a lone tab is never split off

  const std::uint64_t second = f_.open("https://b.example/");
  platform::WebView* page = f_.state.window.views.at(second).web.get();
  r.tab = second;
  r.follow_cursor = true;
  // With `follow_cursor` the new window is placed under the pointer: 600 - 150 = 450 and 400 - 20
  // = 380, the position expected below.
  f_.desktop.mouse.at = PhysicalPoint{600, 400};
  open_window(f_.state, f_.platform, r);
  const BrowserWindow& w = f_.state.window;
  // Number 1 also shows that the refused request for the lone tab used up no window id.
  EXPECT_EQ(w.window_id, 1u);
  ASSERT_EQ(w.views.count(second), 1u);
  EXPECT_EQ(w.views.at(second).web.get(), page);
  EXPECT_EQ(page->host_window(), w.main_window->id());
  EXPECT_EQ(w.tabs.active(), second);
  // The drag goes on after the split, now bound to the new window, so the window keeps its place
  // under the pointer's drag state.
  EXPECT_TRUE(f_.state.tab_drag.active);
  EXPECT_EQ(f_.state.tab_drag.window, 1u);
  EXPECT_EQ(w.main_window->outer_position(), (PhysicalPoint{450, 380}));
  EXPECT_EQ(f_.state.windows[0].tabs.tabs().size(), 1u);
}

}  // namespace
}  // namespace talvo_browser::win::app
