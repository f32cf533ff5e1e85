/*
 * Checks the step around the dispatcher: handle_event finds the window an event belongs to, makes
 * it the current one, applies the event and sets how the loop goes on. The current window lives in
 * state.window and the others are parked in state.windows, so handling an event can swap them.
 * Events of the mini player and of sign-in windows take their own path. Each test feeds single
 * events to the fake platform and looks at the state and at the returned loop control.
 */
#include "win/wiring/loop/handler.h"

#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "test_support.h"

namespace talvo_browser::win::app {
namespace {

namespace we = platform::window_event;
using namespace std::chrono_literals;

class HandlerEventsTest : public ::testing::Test {
 protected:
  // Points the state at the effects of the fake platform before the first event is handled.
  HandlerEventsTest() { f_.state.effects = &f_.platform.effects(); }

  // Each event gets a new LoopControl, so a revision of 0 afterwards means that the handler did
  // not touch it.
  platform::LoopControl handle(platform::Event<AppEvent> event) {
    platform::LoopControl control;
    handle_event(f_.state, std::move(event), f_.platform, control);
    return control;
  }
  platform::LoopControl window_event(const platform::Window& w, platform::WindowEventKind kind) {
    return handle(platform::WindowEvent{w.id(), std::move(kind)});
  }
  platform::LoopControl shell_message(WindowId window, std::string text) {
    return handle(AppEvent{AppEvent::ShellIpc{std::move(text), window}});
  }

  // The quit writes the run state.
  talvo_browser::testing::TempDir data_;
  // Declared after data_ because it is built with that path, and so that it is destroyed before
  // the directory object.
  testing::AppStateFixture f_{data_.path()};
};

TEST_F(HandlerEventsTest, AShellMessageIsHandledInItsOwnWindow) {
  WindowId second = f_.park_window();
  shell_message(second, R"({"cmd":"ready"})");
  // The parked window became the current one, and the former current window took a place in the
  // parked list, where its shell is still not ready.
  EXPECT_EQ(f_.state.window.window_id, second);
  EXPECT_TRUE(f_.state.window.shell_ready);
  EXPECT_FALSE(f_.state.windows[0].shell_ready);

  // A closed window's late message does nothing, and the loop control stays as it was.
  platform::LoopControl control = shell_message(77, R"({"cmd":"ready"})");
  EXPECT_EQ(control.revision(), 0u);
  EXPECT_EQ(f_.state.window.window_id, second);
}

TEST_F(HandlerEventsTest, FocusOrderHoldsNormalWindowsOnly) {
  WindowId small = f_.park_window(WindowKind::Small);
  WindowId normal = f_.park_window();
  // Looks in both places, because each handled event may have moved a window between the current
  // slot and the parked list.
  auto native_of = [&](WindowId id) -> const platform::Window& {
    if (f_.state.window.window_id == id) return *f_.state.window.main_window;
    for (const BrowserWindow& w : f_.state.windows) {
      if (w.window_id == id) return *w.main_window;
    }
    throw std::logic_error("no window");
  };
  window_event(native_of(small), we::FocusChanged{true});
  // The order starts with window 0, and the latest focus goes to the end. The small window is not
  // entered.
  EXPECT_EQ(f_.state.focus_order, std::vector<WindowId>{0});
  window_event(native_of(normal), we::FocusChanged{true});
  EXPECT_EQ(f_.state.focus_order, (std::vector<WindowId>{0, normal}));
  window_event(*f_.state.window.popup_window, we::FocusChanged{true});  // the popup window of `normal`
  window_event(native_of(0), we::FocusChanged{true});
  window_event(native_of(0), we::FocusChanged{true});
  // Window 0 was focused twice and is moved to the end, not entered a second time.
  EXPECT_EQ(f_.state.focus_order, (std::vector<WindowId>{normal, 0}));
  // A window event of no window of ours is dropped.
  EXPECT_EQ(handle(platform::WindowEvent{9999, we::CloseRequested{}}).revision(), 0u);
}

TEST_F(HandlerEventsTest, ResizingClosesThePopupAndLaysTheWindowOut) {
  BrowserWindow& w = f_.state.window;
  w.popup.open = true;
  w.ui_dirty = false;
  // The native window gets the same size as the event carries, and the shell view must then fill
  // that client area.
  f_.native(w).set_client_rect({0, 0, 1000, 700});
  window_event(*w.main_window, we::Resized{{1000, 700}});
  EXPECT_FALSE(w.popup.open);
  EXPECT_TRUE(w.ui_dirty);
  EXPECT_EQ(w.shell_view->bounds(), (platform::LogicalRect{0, 0, 1000, 700}));
}

TEST_F(HandlerEventsTest, ThemeChangesCountOnlyUnderTheSystemTheme) {
  BrowserWindow& w = f_.state.window;
  f_.state.settings.theme = core::settings::Theme::Light;
  w.ui_dirty = false;
  window_event(*w.main_window, we::ThemeChanged{true});
  EXPECT_FALSE(w.ui_dirty);
  f_.state.settings.theme = core::settings::Theme::System;
  window_event(*w.main_window, we::ThemeChanged{false});
  EXPECT_TRUE(w.ui_dirty);
  w.ui_dirty = false;
  // The same value as in the event before: with no difference there is nothing to redraw, even
  // under the system theme.
  window_event(*w.main_window, we::ThemeChanged{false});  // no actual change
  EXPECT_FALSE(w.ui_dirty);
}

TEST_F(HandlerEventsTest, LosingFocusArmsTheForegroundPoll) {
  BrowserWindow& w = f_.state.window;
  // A wake-up far in the future, to show that arming the check pulls it forward to 220 ms.
  w.wake_at = f_.clock.monotonic() + 10s;
  window_event(*w.main_window, we::FocusChanged{false});
  // A normal window without an open popup has nothing to close, so no check is armed.
  EXPECT_FALSE(w.foreground_check_at);
  w.popup.open = true;
  window_event(*w.main_window, we::FocusChanged{false});
  EXPECT_EQ(w.foreground_check_at, f_.clock.monotonic() + 220ms);
  EXPECT_EQ(w.wake_at, f_.clock.monotonic() + 220ms);
  w.popup.open = false;
  // The popup is closed here, so the window kind alone is the reason for the check. It comes after
  // 150 ms and replaces the earlier time of 220 ms.
  w.window_kind = WindowKind::Peek;
  window_event(*w.popup_window, we::FocusChanged{false});
  EXPECT_EQ(w.foreground_check_at, f_.clock.monotonic() + 150ms);
}

TEST_F(HandlerEventsTest, TheMiniPlayerKeepsItsPlaceAndNothingElseRuns) {
  f_.state.mini_player.window = f_.platform.windows().create_window({}).value();
  f_.state.settings.mini_player_pos = core::settings::MiniPlayerPos{10, 20};
  // The close request and the open popup serve as markers: handling an event of a browser window
  // would change them, and an event of the mini player must leave both alone.
  f_.state.close_requested = true;
  f_.state.window.popup.open = true;
  // The stored position is already 10, 20, so there is nothing to save. The move to 30, 40 marks
  // the settings as changed.
  handle(platform::WindowEvent{f_.state.mini_player.window->id(), we::Moved{{10, 20}}});
  EXPECT_FALSE(f_.state.settings_dirty);
  handle(platform::WindowEvent{f_.state.mini_player.window->id(), we::Moved{{30, 40}}});
  EXPECT_TRUE(f_.state.settings_dirty);
  EXPECT_EQ(f_.state.settings.mini_player_pos, (core::settings::MiniPlayerPos{30, 40}));
  EXPECT_TRUE(f_.state.close_requested);  // the queued work waits for an event of a browser window
  EXPECT_TRUE(f_.state.window.popup.open);
  handle(platform::WindowEvent{f_.state.mini_player.window->id(), we::CloseRequested{}});
  EXPECT_FALSE(f_.state.mini_player.window);
}

TEST_F(HandlerEventsTest, ASignInWindowGoesAtOnce) {
  SignInWindowRecord record;
  record.window = f_.platform.windows().create_window({}).value();
  // The id is read before the record is moved into the state, since the local record must not be
  // used after that.
  const platform::WindowId handle_id = record.window->id();
  f_.state.sign_in_windows.push_back(std::move(record));
  handle(platform::WindowEvent{handle_id, we::CloseRequested{}});
  EXPECT_TRUE(f_.state.sign_in_windows.empty());
  // The same id now belongs to no window, so a late event is dropped and the loop control stays
  // unchanged.
  EXPECT_EQ(handle(platform::WindowEvent{handle_id, we::CloseRequested{}}).revision(), 0u);
}

TEST_F(HandlerEventsTest, TheFloatingChromeFollowsTheWindowUnlessInFullScreen) {
  BrowserWindow& w = f_.state.window;
  w.float_window = f_.platform.windows().create_window({.owner = w.main_window.get()}).value();
  w.shell_in_float = true;
  // The fake window is moved by hand before the event is sent, because the check compares with the
  // window's real client origin and not with the event.
  f_.native(w).set_outer_position({100, 50});
  window_event(*w.main_window, we::Moved{{100, 50}});
  EXPECT_EQ(w.float_window->outer_position(), w.main_window->client_origin());
  w.window_fullscreen = true;
  f_.native(w).set_outer_position({300, 300});
  window_event(*w.main_window, we::Moved{{300, 300}});
  // The chrome stayed at its earlier place while the window went on to 300, 300.
  EXPECT_NE(w.float_window->outer_position(), w.main_window->client_origin());
}

TEST_F(HandlerEventsTest, TheLoopSleepsUntilTheEarliestWindowIsDue) {
  const Instant now = f_.clock.monotonic();
  f_.park_window();
  f_.park_window();
  f_.state.windows[0].wake_at = now + 3s;
  f_.state.windows[1].wake_at = now + 1s;
  f_.state.window.wake_at = now + 2s;
  // An unknown menu command does no work of its own, so the wait time comes from the windows. Of 3
  // s, 1 s and 2 s the smallest counts, although it belongs to a parked window: the deadline is
  // 1000 ms from now.
  platform::LoopControl control = handle(AppEvent{AppEvent::MenuCommand{"x"}});
  EXPECT_EQ(control.mode(), platform::LoopControl::Mode::WaitUntil);
  EXPECT_EQ(control.deadline(), f_.clock.monotonic_ms() + 1000);
}

TEST_F(HandlerEventsTest, ClosingTheOnlyWindowQuits) {
  platform::LoopControl control = window_event(*f_.state.window.main_window, we::CloseRequested{});
  // The request is carried out while the event is handled, so the flag is down again and the loop
  // is told to exit with code 0.
  EXPECT_FALSE(f_.state.close_requested);
  EXPECT_EQ(control.mode(), platform::LoopControl::Mode::Exit);
  EXPECT_EQ(control.exit_code(), 0);
}

}  // namespace
}  // namespace talvo_browser::win::app
