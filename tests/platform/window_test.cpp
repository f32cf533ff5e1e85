// Screens under and nearest a point.
#include "platform/window.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "platform/fake/fake_platform.h"

namespace talvo_browser::platform {
namespace {

TEST(Screens, UnderAndNearestAPoint) {
  core::ManualClock clock;
  fake::FakePlatform platform(clock);
  // The screens meet at x = 0: "left" covers -1920 to -1 and "main" covers 0 to 2559, so x = 0
  // belongs to "main" alone.
  platform.windows().set_screens({
      {"left", {-1920, 0, 1920, 1080}, {-1920, 0, 1920, 1040}, 1.0, false},
      {"main", {0, 0, 2560, 1440}, {0, 0, 2560, 1400}, 1.5, true},
  });
  const WindowSystem& ws = platform.windows();
  EXPECT_EQ(ws.screen_at({-1, 5})->name, "left");
  EXPECT_EQ(ws.screen_at({0, 0})->name, "main");
  EXPECT_FALSE(ws.screen_at({2560, 0}));  // right edge is outside
  EXPECT_FALSE(ws.screen_at({-100, 2000}));
  // The point lies 920 below "left", but 1000 across and 560 down from "main", about 1146 away.
  EXPECT_EQ(ws.screen_nearest({-1000, 2000})->name, "left");
  EXPECT_EQ(ws.screen_nearest({9000, -50})->name, "main");
  platform.windows().set_screens({});
  // With no screens there is no nearest one either.
  EXPECT_FALSE(ws.screen_nearest({0, 0}));
}

}  // namespace
}  // namespace talvo_browser::platform
