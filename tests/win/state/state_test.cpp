/*
 * Checks the values a new AppState starts with, how tab ids are kept apart between windows, and
 * the order in which windows and views are released. The state holds one window in `window` and
 * the parked ones in `windows`, which the tests reach by index.
 */
#include "win/state/state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app_state_fixture.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

TEST(AppState, AFreshStateHasOneWindowAndPushesOnItsFirstTick) {
  // The clock is moved on before the state is built, so that a deadline counted from zero instead
  // of from the present would fail.
  core::ManualClock clock(1700000000000);
  clock.advance(5000);
  const Instant start = clock.monotonic();
  AppState s(clock, AppProxy());
  EXPECT_EQ(s.window.window_id, 0u);
  EXPECT_EQ(s.next_window_id, 1u);
  EXPECT_EQ(s.focus_order, std::vector<WindowId>{0});
  EXPECT_TRUE(s.windows.empty());
  EXPECT_TRUE(s.window.ui_dirty);
  EXPECT_EQ(s.window.glass_applied, 255);
  EXPECT_EQ(s.window.window_kind, WindowKind::Normal);
  EXPECT_EQ(s.window.wake_at, start + 1s);
  EXPECT_EQ(s.update_not_before, start + 10s);
  EXPECT_EQ(s.started_at, start);
  EXPECT_EQ(s.filter_status, "Bộ lọc tích hợp");
  EXPECT_EQ(s.update.current, "0.1.29");
  EXPECT_EQ(s.update.phase, UpdatePhase::Idle);
  EXPECT_EQ(s.window.shell_zoom, 1.0);
  EXPECT_FALSE(s.quit || s.session_dirty || s.settings_dirty || s.safe_mode);
  EXPECT_EQ(s.window.tabs.open("default", false, "https://a.example/", std::nullopt, true), 1u);
}

TEST(AppState, TabIdsOfAWindowCountFromItsOwnId) {
  testing::AppStateFixture f;
  f.park_window();
  const WindowId third = f.park_window();
  EXPECT_EQ(third, 2u);
  // Window 2 starts at 2 x 1000000000 + 1, while window 0 starts at 1. An id thus stays unique
  // across windows as long as none opens a thousand million tabs.
  EXPECT_EQ(f.state.windows[1].tabs.open("default", false, "https://a.example/", std::nullopt, true), 2000000001u);
  EXPECT_EQ(f.state.windows[1].tabs.open("default", false, "https://b.example/", std::nullopt, true), 2000000002u);
}

TEST(AppState, ReleasesParkedWindowsFirstAndEachNativeWindowBeforeItsViews) {
  testing::AppStateFixture f;
  f.park_window();
  auto window_of = [&](const BrowserWindow& w) { return "window " + std::to_string(w.main_window->id()) + " destroy"; };
  auto view_of = [&](const platform::WebView& v) {
    return "view " + std::to_string(static_cast<const platform::fake::FakeWebView&>(v).number()) + " close";
  };
  // The expected lines are put together before the release, as the windows and views can no longer
  // be asked for their numbers afterwards.
  const std::string parked_shell = view_of(*f.state.windows[0].shell_view);
  const std::string main = window_of(f.state.window), shell = view_of(*f.state.window.shell_view);
  const std::string popup_view = view_of(*f.state.window.popup_view);
  f.platform.recorder().clear_calls();
  f.holder.reset();
  const auto& calls = f.platform.recorder().calls();
  auto at = [&](const std::string& line) { return std::find(calls.begin(), calls.end(), line) - calls.begin(); };
  // A line that was not recorded gets the end position. The popup view comes last in the chain
  // below, so if it is found, the three lines that must lie before it were found too.
  ASSERT_LT(at(popup_view), static_cast<std::ptrdiff_t>(calls.size()));
  EXPECT_LT(at(parked_shell), at(main));
  EXPECT_LT(at(main), at(shell));
  EXPECT_LT(at(shell), at(popup_view));
}

}  // namespace
}  // namespace talvo_browser::win::app
