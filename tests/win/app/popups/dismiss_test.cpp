/*
 * Drives the checks that close a popup, a quick view or a context menu once attention moves
 * elsewhere. Foreground window, pointer and clock are fakes, so a test sets them, advances the
 * clock and calls foreground_poll or context_menu_watch itself. arm_foreground_poll sets the first
 * due time; a poll that comes early does nothing, and one that finds no reason to close sets the
 * next.
 */
#include "win/app/popups/dismiss.h"

#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "test_support.h"
#include "win/wiring/loop/handler.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;
using platform::Foreground;

class DismissTest : public ::testing::Test {
 protected:
  DismissTest() {
    f_.state.window.main_window->show();
    f_.state.window.popup_window->show();
  }
  // Sets the popup state directly instead of going through the code that shows one. shown_at has
  // to be now, because the context menu ignores clicks for a short time after it.
  void open_popup(std::string kind) {
    f_.state.window.popup.open = true;
    f_.state.window.popup.shown_at = f_.clock.monotonic();
    f_.state.window.popup_kind = std::move(kind);
  }
  bool logged(std::string_view text) const {
    for (const auto& l : log_.lines()) {
      if (l.message == text) return true;
    }
    return false;
  }

  testing::AppStateFixture f_;
  talvo_browser::testing::LogCapture log_;
};

TEST_F(DismissTest, AnotherProgramInFrontHidesThePopup) {
  open_popup("suggest");
  arm_foreground_poll(f_.state);
  ASSERT_EQ(f_.state.window.foreground_check_at, f_.clock.monotonic() + 220ms);
  f_.desktop.foreground = 9999;
  f_.desktop.foreground_is_other_program = true;
  // One short of the 220 ms delay; the next advance lands exactly on it, and that already counts
  // as due.
  f_.clock.advance(219);
  foreground_poll(f_.state);
  EXPECT_TRUE(f_.state.window.popup.open);  // not due yet
  f_.clock.advance(1);
  foreground_poll(f_.state);
  EXPECT_FALSE(f_.state.window.popup.open);
  EXPECT_FALSE(f_.state.window.foreground_check_at);
  EXPECT_TRUE(logged("đóng popup suggest: ứng dụng khác được kích hoạt"));
}

TEST_F(DismissTest, NoForegroundAtAllPollsAgain) {
  open_popup("suggest");
  arm_foreground_poll(f_.state);
  // 0 means that no window is in front, which can happen while focus changes hands, so it is not
  // taken for another program.
  f_.desktop.foreground = 0;
  f_.clock.advance(220);
  foreground_poll(f_.state);
  EXPECT_TRUE(f_.state.window.popup.open);
  EXPECT_EQ(f_.state.window.foreground_check_at, f_.clock.monotonic() + 220ms);
}

TEST_F(DismissTest, AQuickViewClosesOnlyAfterItWasSeenInFront) {
  const WindowId peek = f_.park_window(WindowKind::Peek);
  // Activating swaps the quick view into state.window and parks the first window in windows[0],
  // which serves as the other window below.
  ASSERT_TRUE(multiwin::activate_window(f_.state, peek));
  f_.state.window.main_window->show();
  arm_foreground_poll(f_.state);
  ASSERT_EQ(f_.state.window.foreground_check_at, f_.clock.monotonic() + 150ms);

  // Another window in front before the quick view ever had it: left alone, polled again.
  f_.desktop.foreground = f_.state.windows[0].main_window->id();
  f_.clock.advance(150);
  foreground_poll(f_.state);
  EXPECT_FALSE(f_.state.close_requested);
  ASSERT_TRUE(f_.state.window.foreground_check_at);

  f_.desktop.foreground = f_.state.window.main_window->id();
  f_.clock.advance(150);
  foreground_poll(f_.state);
  // From this entry on, another window in front closes the quick view; before it, the same
  // situation was ignored.
  EXPECT_TRUE(f_.state.peek_seen.contains(peek));

  f_.desktop.foreground = 0;  // nobody in front: it stays
  f_.clock.advance(150);
  foreground_poll(f_.state);
  EXPECT_FALSE(f_.state.close_requested);

  f_.desktop.foreground = f_.state.windows[0].main_window->id();
  f_.clock.advance(150);
  foreground_poll(f_.state);
  EXPECT_TRUE(f_.state.close_requested);
  EXPECT_TRUE(logged("xem nhanh: bấm ra ngoài — đóng"));
}

TEST_F(DismissTest, ContextMenuWatch) {
  f_.state.window.tabs.open("default", false, "https://a.example/", std::nullopt, true);
  const std::uint64_t tab = *f_.state.window.tabs.active();
  // Runs before each case, because one that closed the popup would leave the next nothing to
  // watch. The popup covers 300 to 500 across and 300 to 700 down, so 350, 350 is inside and 10,
  // 10 outside.
  auto hold_menu = [&] {
    open_popup("context");
    f_.state.window.popup_window->set_client_rect({300, 300, 200, 400});
    f_.state.context_menu = PendingContextMenu{};
    f_.state.context_menu->view = tab;
  };
  struct Case {
    const char* what;
    std::chrono::milliseconds after;
    std::optional<platform::PhysicalPoint> at;
    bool pressed;
    bool stays;
  };
  // The quiet time ends at exactly 250 ms: 249 keeps the menu, 250 lets a click close it. A press
  // without a readable position counts as outside.
  const Case cases[] = {
      {"a click in the first 250 ms", 249ms, platform::PhysicalPoint{10, 10}, true, true},
      {"no click", 400ms, platform::PhysicalPoint{10, 10}, false, true},
      {"a click inside the menu", 400ms, platform::PhysicalPoint{350, 350}, true, true},
      {"a click outside", 250ms, platform::PhysicalPoint{10, 10}, true, false},
      {"a click with the pointer unreadable", 400ms, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hold_menu();
    f_.clock.advance(c.after.count());
    f_.desktop.mouse.at = c.at;
    f_.desktop.mouse.pressed = c.pressed;
    // A wake-up one second away has to be brought forward to 50 ms, or the next press would be
    // noticed late.
    f_.state.window.wake_at = f_.clock.monotonic() + 1s;
    context_menu_watch(f_.state);
    EXPECT_EQ(f_.state.window.popup.open, c.stays);
    EXPECT_EQ(f_.state.window.wake_at, f_.clock.monotonic() + 50ms);
  }
  // The menu replaced by another popup: the held request is answered on the next tick.
  hold_menu();
  f_.state.window.popup_kind = "suggest";
  context_menu_watch(f_.state);
  EXPECT_FALSE(f_.state.context_menu);
  EXPECT_TRUE(f_.state.window.popup.open);
}

}  // namespace
}  // namespace talvo_browser::win::app
