/*
 * Checks where the floating player window opens and how it is put together. The position function
 * is pure: it takes the stored point, the window's outer size and the monitors, and falls back to
 * a corner of the given monitor. Opening then creates a window and a view in the shared state,
 * which is also how a second call knows that the player is already there.
 */
#include "win/app/chrome/mini_player.h"

#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "test_support.h"

namespace talvo_browser::win::app {
namespace {

platform::ScreenInfo monitor(std::int32_t x, std::int32_t w, std::int32_t h, double scale) {
  platform::ScreenInfo s;
  s.bounds = {x, 0, w, h};
  s.scale = scale;
  return s;
}

TEST(MiniPlayer, StoredPositionOnlyWhenAMonitorTakesIt) {
  const platform::ScreenInfo m = monitor(0, 1920, 1080, 1.5);
  const platform::ScreenInfo monitors[] = {m};
  const platform::PhysicalSize outer{576, 198};
  using Pos = core::settings::MiniPlayerPos;
  struct Case {
    std::optional<Pos> stored;
    platform::PhysicalPoint expected;
  };
  // The fallback in physical pixels, near the bottom right: 1920 - 576 - 42 = 1302 and 1080 - 198
  // - 126 = 756.
  const platform::PhysicalPoint corner{1920 - 576 - 42, 1080 - 198 - 126};
  // A point slightly off the monitor is still accepted: 15 pixels past the left edge passes, 25
  // does not.
  const Case cases[] = {
      {std::nullopt, corner},
      {Pos{-15, 300}, {-15, 300}},
      {Pos{-25, 300}, corner},
      {Pos{5000, 300}, corner},  // a monitor no longer connected
  };
  for (const Case& c : cases) EXPECT_EQ(mini_player_position(c.stored, outer, monitors, m), c.expected);
}

TEST(MiniPlayer, OpensOnceWithItsPage) {
  testing::AppStateFixture f;
  talvo_browser::testing::LogCapture log;
  open_mini_player(f.state, f.platform);
  open_mini_player(f.state, f.platform);
  ASSERT_TRUE(f.state.mini_player.window && f.state.mini_player.view);
  auto* native = f.platform.windows().window(f.state.mini_player.window->id());
  EXPECT_EQ(native->title(), "Talvo — Đang phát");
  EXPECT_TRUE(native->options().always_on_top);
  EXPECT_FALSE(native->options().focus_on_show);
  EXPECT_TRUE(native->visible());
  EXPECT_EQ(f.state.mini_player.view->url(), kMiniUrl);
  std::size_t opened = 0;
  for (const auto& l : log.lines()) opened += l.message == "mở trình phát nổi" ? 1 : 0;
  EXPECT_EQ(opened, 1u);

  // The view goes before the window that hosts it.
  f.state.mini_player.view.reset();
  f.state.mini_player.window.reset();
  f.platform.recorder().fail("create_view");
  open_mini_player(f.state, f.platform);
  // When the view fails, the window made for it is dropped too, so no empty player is left open.
  EXPECT_FALSE(f.state.mini_player.window);
  bool error = false;
  for (const auto& l : log.lines()) error |= l.message.starts_with("không tạo được giao diện trình phát nổi: ");
  EXPECT_TRUE(error);
}

}  // namespace
}  // namespace talvo_browser::win::app
