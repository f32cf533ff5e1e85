/*
 * Lets go of a torn-off tab at chosen pointer positions and checks which window receives it, or
 * that it stays in its own. The setup stacks three windows on the same rectangle, so position
 * alone cannot pick the target and the order of focus has to decide. Each drop reads the fake
 * mouse and the drag record in the state: a held button keeps the drag alive, a released one ends
 * it whether or not a window took the tab. The main window is current when a test begins, and the
 * others are found by id.
 */
#include "win/app/windows/tab_drop.h"

#include <gtest/gtest.h>

#include "tabs_fixture.h"
#include "test_support.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::app {
namespace {

using platform::PhysicalPoint;

// Three windows side by side or on top of each other: the main one (0), a second normal one
// (1) and the torn-off window (2) with one tab, its drag under way.
class TabDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    second_ = f_.park_window();
    dragged_ = f_.park_window();
    // The torn-off window comes last, so it is still current after the loop and the line below
    // reads its tab. Activating the main window any earlier would pick up the wrong tab.
    for (WindowId id : {WindowId{0}, second_, dragged_}) {
      ASSERT_TRUE(multiwin::activate_window(f_.state, id));
      f_.state.window.main_window->show();
      f_.state.window.main_window->set_client_rect({0, 0, 1000, 700});
      f_.state.window.insets = {6, 90, 6, 6};
      f_.state.window.shell_ready = true;
      (void)f_.open(id == dragged_ ? "https://torn.example/" : "https://stay.example/");
    }
    torn_tab_ = f_.state.window.tabs.tabs()[0].id;
    ASSERT_TRUE(multiwin::activate_window(f_.state, 0));
    // The second window stands last and so counts as the one focused most recently; the dragged
    // window is not listed.
    f_.state.focus_order = {0, second_};
    f_.state.tab_drag = {true, dragged_};
  }

  const BrowserWindow* window(WindowId id) const {
    if (f_.state.window.window_id == id) return &f_.state.window;
    for (const BrowserWindow& w : f_.state.windows) {
      if (w.window_id == id) return &w;
    }
    return nullptr;
  }
  void place(WindowId id, platform::PhysicalRect rect) {
    for (BrowserWindow* w : all()) {
      if (w->window_id == id) w->main_window->set_client_rect(rect);
    }
  }
  // Collects the current and the parked windows afresh at each call, because windows open and
  // close between calls. A null entry cannot occur, as the pointers are taken from existing
  // windows.
  std::vector<BrowserWindow*> all() {
    std::vector<BrowserWindow*> out{&f_.state.window};
    for (BrowserWindow& w : f_.state.windows) out.push_back(&w);
    return out;
  }

  talvo_browser::testing::TempDir data_;
  testing::TabsFixture f_{data_.path()};
  WindowId second_ = 0;
  WindowId dragged_ = 0;
  std::uint64_t torn_tab_ = 0;
};

TEST_F(TabDropTest, StripZonesInBothLayouts) {
  platform::Window& w = *f_.state.window.main_window;
  // The client area runs from x 100 to 899 and from y 200 to 799; the right and bottom edges, 900
  // and 800, are already outside.
  w.set_client_rect({100, 200, 800, 600});
  struct Case {
    PhysicalPoint at;
    double scale;
    double left;
    double top;
    bool vertical;
    bool expected;
  };
  // The cases come in pairs on either side of an edge: 200 + 46 = 246 and, at scale 1.5, 200 + 69
  // = 269 are the first rows outside, while the vertical strip ends at 100 + 240 = 340.
  const Case cases[] = {
      {{100, 200}, 1, 6, 90, false, true},     // the top-left corner
      {{899, 245}, 1, 6, 90, false, true},     // the band is 46 high at most
      {{500, 246}, 1, 6, 90, false, false},    // the page below it
      {{500, 229}, 1, 6, 30, false, true},     // a lower inset, a lower band
      {{500, 230}, 1, 6, 30, false, false},
      {{500, 268}, 1.5, 6, 90, false, true},   // 46 x 1.5 = 69
      {{500, 269}, 1.5, 6, 90, false, false},
      {{339, 700}, 1, 240, 50, true, true},    // vertical: the left band, the whole height
      {{340, 700}, 1, 240, 50, true, false},
      {{899, 799}, 1, 5000, 50, true, true},   // capped to the client
      {{900, 300}, 1, 6, 90, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(over_tab_strip(c.at, w, c.scale, c.left, c.top, c.vertical), c.expected) << c.at.x << "," << c.at.y;
  }
  // The same point as in the first case, now refused because a minimized window shows no strip to
  // drop on.
  w.set_minimized(true);
  EXPECT_FALSE(over_tab_strip({100, 200}, w, 1, 6, 90, false));
}

TEST_F(TabDropTest, HeldButtonKeepsTheDragAndPollsSoon) {
  f_.desktop.mouse.held = true;
  // Far later than the expected 60 ms, so the check shows the drop poll bringing the wake-up
  // forward.
  f_.state.window.wake_at = f_.clock.monotonic() + std::chrono::seconds(5);
  drop_torn_tab(f_.state);
  EXPECT_TRUE(f_.state.tab_drag.active);
  EXPECT_EQ(f_.state.window.wake_at, f_.clock.monotonic() + std::chrono::milliseconds(60));
}

TEST_F(TabDropTest, OverlapGoesToTheMostRecentlyFocusedWindow) {
  talvo_browser::testing::LogCapture log;
  // This point lies in the top band of all three windows. The dragged one must not be its own
  // target, and of the other two the last in the focus list wins.
  f_.desktop.mouse.at = PhysicalPoint{500, 20};
  drop_torn_tab(f_.state);
  EXPECT_FALSE(f_.state.tab_drag.active);
  EXPECT_EQ(f_.state.window.window_id, second_);
  ASSERT_NE(window(second_)->tabs.find(torn_tab_), nullptr);
  EXPECT_EQ(window(second_)->tabs.active(), torn_tab_);
  EXPECT_EQ(window(dragged_), nullptr);  // the emptied window closed
  EXPECT_EQ(f_.state.focus_order.back(), second_);
  bool logged = false;
  for (const auto& l : log.lines()) logged |= l.message == fmt::format("thả tab {} vào cửa sổ {}", torn_tab_, second_);
  EXPECT_TRUE(logged);
}

TEST_F(TabDropTest, NothingToDropOnStaysWhereItIs) {
  struct Case {
    const char* what;
    PhysicalPoint at;
    bool second_tab;
    bool peek_target;
  };
  // The order counts: the last case leaves the dragged window with two tabs, which by itself
  // prevents a drop, so any case after it would pass for the wrong reason.
  const Case cases[] = {
      {"empty desktop", {5000, 5000}, false, false},
      {"the page area below the strip", {500, 300}, false, false},
      {"only a quick view under the pointer", {1500, 20}, false, true},
      {"a window that got a second tab", {500, 20}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The drop before this one ended the drag, so each case has to start it again.
    f_.state.tab_drag = {true, dragged_};
    place(0, {0, 0, 1000, 700});
    place(second_, {0, 0, 1000, 700});
    if (c.second_tab) {
      ASSERT_TRUE(multiwin::activate_window(f_.state, dragged_));
      (void)f_.open("https://another.example/");
      ASSERT_TRUE(multiwin::activate_window(f_.state, 0));
    }
    WindowId peek = 0;
    if (c.peek_target) {
      peek = f_.park_window(WindowKind::Peek);
      // The quick view spans x 1200 to 2199 and the other windows end at 999, so a pointer at 1500
      // has nothing but the quick view beneath it.
      place(peek, {1200, 0, 1000, 700});
      for (BrowserWindow* w : all()) {
        if (w->window_id == peek) {
          w->main_window->show();
          w->insets = {6, 90, 6, 6};
        }
      }
    }
    f_.desktop.mouse.at = c.at;
    // Counted after the extra tab is opened, so the comparison below covers the drop alone.
    const std::size_t tabs = window(dragged_)->tabs.tabs().size();
    drop_torn_tab(f_.state);
    EXPECT_FALSE(f_.state.tab_drag.active);
    EXPECT_EQ(f_.state.window.window_id, 0u);
    ASSERT_NE(window(dragged_), nullptr);
    EXPECT_EQ(window(dragged_)->tabs.tabs().size(), tabs);
  }
}

}  // namespace
}  // namespace talvo_browser::win::app
