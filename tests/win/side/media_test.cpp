#include "win/side/panel.h"

#include <gtest/gtest.h>

#include "core/ipc/cmd.h"
#include "tabs_fixture.h"
#include "win/commands/commands.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::side {
namespace {

// The media commands reach a side app's source through the dispatcher, as the mini player and
// the now-playing card send them.
TEST(SideMedia, SideAppsAreMutedInTheirRecordAndFocusedInThePanel) {
  testing::TabsFixture f;
  app::AppState& app = f.state;
  const auto command = [&](std::string action, std::uint64_t id) {
    commands::handle_cmd(app, core::ipc::Cmd::Media{std::move(action), id, std::nullopt}, commands::CmdSource::Shell);
  };
  const std::uint64_t zalo = kSideViewIdBase + 1;
  app.side.apps["zalo"].view_id = zalo;
  app.side.apps["zalo"].url = "https://chat.zalo.me/";
  app::WindowId second = f.park_window();
  multiwin::activate_window(app, second);
  app.window.ui_dirty = false;

  command("mute", zalo);
  EXPECT_TRUE(app.side.apps["zalo"].muted);
  EXPECT_TRUE(app.window.ui_dirty);
  command("mute", zalo);
  EXPECT_FALSE(app.side.apps["zalo"].muted);

  app.focus_order = {0};
  f.native(app.windows[0]).set_minimized(true);
  command("focus", zalo);
  EXPECT_EQ(app.window.window_id, 0u) << "the main window";
  EXPECT_FALSE(app.window.main_window->minimized());
  EXPECT_EQ(app.side.open, "zalo");

  command("mute", kSideViewIdBase + 9);  // no such app
  EXPECT_FALSE(app.side.apps["zalo"].muted);
}

}  // namespace
}  // namespace talvo_browser::win::side
