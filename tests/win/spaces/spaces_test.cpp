/*
 * Drives the commands for spaces through the dispatcher and checks the stored spaces, the tabs'
 * space numbers, the messages to the shell and the marks that cause a redraw or a save. A space
 * belongs to one profile and is found by profile and id together, and id 0 is the profile's
 * default space, which exists without a stored record. The state's window member is whichever
 * window is active; the others wait in windows, and tests that touch them must switch or go
 * through that list.
 */
#include "win/spaces/spaces.h"

#include <gtest/gtest.h>

#include "tabs_fixture.h"
#include "test_support.h"
#include "core/ipc/cmd.h"
#include "win/commands/shortcut_actions.h"
#include "win/commands/commands.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::spaces {
namespace {

using C = core::ipc::Cmd;
using core::spaces::Space;

// The default profile and "p1"; tab a of the default profile is active.
class SpacesTest : public ::testing::Test {
 protected:
  SpacesTest() {
    // The second profile is added before any tab is opened, so commands that name it find it.
    f.state.profiles.profiles.push_back({"p1", "Công việc", "#4DA6A1", 1});
    a = f.open("https://a.example/");
  }
  // Looks in the active window only and does not check the result, so the id must be of a tab
  // there.
  const core::tabs::Tab& tab(std::uint64_t id) { return *f.state.window.tabs.find(id); }
  void command(C cmd) { commands::handle_cmd(f.state, std::move(cmd), commands::CmdSource::Shell); }
  // Throws when no tab is active, which fails the test at the call.
  std::uint64_t active() { return f.state.window.tabs.active().value(); }

  win::testing::TabsFixture f;
  std::uint64_t a = 0;
};

TEST_F(SpacesTest, NewSpaceTakesTheGivenTabAndOpensTheEditor) {
  talvo_browser::testing::LogCapture log;
  command(C::SpaceNew{.tab = a});
  ASSERT_EQ(f.state.settings.spaces.size(), 1u);
  // A copy, because the second SpaceNew below adds to the list while this space is still needed.
  const Space made = f.state.settings.spaces[0];
  // The default space counts as the first, so the first stored one is number 2.
  EXPECT_EQ(made.name, "Space 2");
  EXPECT_EQ(made.color, "#5291DE");
  EXPECT_EQ(tab(a).space, made.id);
  EXPECT_EQ(active(), a);
  EXPECT_TRUE(f.state.settings_dirty);
  EXPECT_EQ(log.lines().front().message, fmt::format("space mới {} trong hồ sơ default", made.id));
  EXPECT_EQ(f.shell_messages().back(),
            fmt::format(R"({{"fresh":true,"id":{},"profile":"default","type":"editSpace"}})", made.id));

  // A private tab given: a new tab is opened in the new space instead.
  const std::uint64_t secret = f.open("https://p.example/", true, true);
  // The private tab is not moved and stays in space 0. The profile named in the command decides
  // where the new space goes.
  command(C::SpaceNew{.profile = "p1", .tab = secret});
  const Space second = f.state.settings.spaces.back();
  EXPECT_EQ(second.profile, "p1");
  EXPECT_EQ(tab(active()).profile, "p1");
  EXPECT_EQ(tab(active()).space, second.id);
  EXPECT_EQ(tab(secret).space, 0u);
}

TEST_F(SpacesTest, TheTenthSpaceIsRefused) {
  // Eight stored spaces and the default one make nine, the most a profile can have.
  for (int i = 0; i < 8; ++i) (void)core::spaces::add_space(f.state.settings.spaces, "default", "");
  const std::size_t messages = f.shell_messages().size();
  talvo_browser::testing::LogCapture log;
  command(C::SpaceNew{});
  EXPECT_EQ(f.state.settings.spaces.size(), 8u);
  EXPECT_EQ(log.lines().at(0).message, "hồ sơ default đã có đủ 9 space");
  // No editor is opened for a space that was not made.
  EXPECT_EQ(f.shell_messages().size(), messages);
}

TEST_F(SpacesTest, GoToSpaceAndItsShortcut) {
  const std::uint32_t work = core::spaces::add_space(f.state.settings.spaces, "default", "").id;
  const std::size_t tabs = f.state.window.tabs.tabs().size();
  // An unknown profile and an unknown space of a known profile are both ignored; neither opens a
  // tab.
  command(C::SpaceGo{"nobody", 0});
  command(C::SpaceGo{"default", 99});
  EXPECT_EQ(f.state.window.tabs.tabs().size(), tabs);

  command(C::SpaceGo{"default", work});  // empty: a new tab there
  const std::uint64_t fresh = active();
  EXPECT_NE(fresh, a);
  EXPECT_EQ(tab(fresh).space, work);
  EXPECT_EQ(f.state.window.tabs.tabs().size(), tabs + 1);

  // The second number is the index of the space in the profile, counted from 0 for the default
  // one. It is not the space's id.
  app::run_shortcut_action(f.state, 31, 0);  // Alt+1: the default space, back to a
  EXPECT_EQ(active(), a);
  app::run_shortcut_action(f.state, 31, 2);  // Alt+3 with two spaces: nothing
  EXPECT_EQ(active(), a);
  // The space has a tab by now, so the shortcut returns to that one instead of opening another.
  app::run_shortcut_action(f.state, 31, 1);
  EXPECT_EQ(active(), fresh);
}

TEST_F(SpacesTest, MovingTheActiveTabKeepsTheWindowOnItsSpace) {
  const std::uint32_t work = core::spaces::add_space(f.state.settings.spaces, "default", "").id;
  const std::uint64_t b = f.open("https://b.example/");
  command(C::TabToSpace{b, 42});  // no such space
  EXPECT_EQ(tab(b).space, 0u);
  // Tab b is active and leaves space 0. Following it would switch the window to the other space,
  // so a tab that stays behind is activated.
  command(C::TabToSpace{b, work});
  EXPECT_EQ(tab(b).space, work);
  EXPECT_EQ(active(), a);  // the old space's most recent tab
  EXPECT_TRUE(f.state.session_dirty);
}

TEST_F(SpacesTest, DeletingASpaceSendsItsTabsHomeInEveryWindow) {
  auto& spaces = f.state.settings.spaces;
  const std::uint32_t three = core::spaces::add_space(spaces, "p1", "").id;
  const std::uint32_t other = core::spaces::add_space(spaces, "default", "").id;
  ASSERT_TRUE(f.state.window.tabs.set_space(a, other));
  auto& tabs = f.state.window.tabs;
  const std::uint64_t mine = tabs.open("p1", false, "https://x.example/", std::nullopt, false);
  ASSERT_TRUE(tabs.set_space(mine, three));
  const std::vector<std::uint64_t> grouped{mine};
  const auto group = tabs.create_group(grouped, "Nhóm", std::nullopt);
  ASSERT_TRUE(group);
  const app::WindowId second = f.park_window();
  // The new window's tabs are reached through the list while it is parked. After the command the
  // window is activated and read through f.state.window.
  auto& parked = f.state.windows.back().tabs;
  const std::uint64_t far = parked.open("p1", false, "https://y.example/", std::nullopt, true);
  ASSERT_TRUE(parked.set_space(far, three));
  // Cleared so that the check at the end proves the deletion marked this window too, although it
  // was not the active one.
  f.state.windows.back().ui_dirty = false;

  command(C::SpaceDelete{"default", 0});  // the default space stays, renamed or not
  // Renaming the default space stores a record with id 0, hence three records below: two made
  // spaces and this one. Deleting p1's space leaves two.
  ASSERT_TRUE(core::spaces::update_space(spaces, "default", 0, "Nhà", std::nullopt));
  command(C::SpaceDelete{"default", 0});
  EXPECT_EQ(spaces.size(), 3u);

  talvo_browser::testing::LogCapture log;
  command(C::SpaceDelete{"p1", three});
  EXPECT_EQ(spaces.size(), 2u);
  EXPECT_EQ(log.lines().at(0).message, fmt::format("xoá space {} của hồ sơ p1", three));
  // The command has to visit the parked windows, and afterwards the window that was active before
  // must be active again.
  EXPECT_EQ(f.state.window.window_id, 0u);
  EXPECT_EQ(f.state.window.tabs.find(mine)->space, 0u);
  EXPECT_EQ(f.state.window.tabs.find(mine)->group, group);  // it keeps its group
  EXPECT_EQ(f.state.window.tabs.find(a)->space, other);  // another profile's space stays
  ASSERT_TRUE(multiwin::activate_window(f.state, second));
  EXPECT_EQ(f.state.window.tabs.find(far)->space, 0u);
  EXPECT_TRUE(f.state.window.ui_dirty);
  EXPECT_TRUE(f.state.session_dirty);
}

TEST_F(SpacesTest, UpdateAndEditReachEveryWindow) {
  const app::WindowId second = f.park_window();
  f.state.windows.back().ui_dirty = false;
  f.state.window.ui_dirty = false;
  // Neither target exists, so no record may be created and nothing is marked for saving.
  command(C::SpaceUpdate{"nobody", 0, std::string("X"), std::nullopt});
  command(C::SpaceUpdate{"default", 7, std::string("X"), std::nullopt});
  EXPECT_TRUE(f.state.settings.spaces.empty());
  EXPECT_FALSE(f.state.settings_dirty);

  command(C::SpaceUpdate{"default", 0, std::string("Nhà"), std::string("#e3a008")});
  // The first change to the default space creates its record, since there was none to update.
  ASSERT_EQ(f.state.settings.spaces.size(), 1u);
  EXPECT_EQ(f.state.settings.spaces[0].name, "Nhà");
  EXPECT_TRUE(f.state.settings_dirty);
  EXPECT_EQ(f.state.window.window_id, 0u);
  EXPECT_TRUE(f.state.window.ui_dirty);
  EXPECT_TRUE(f.state.windows.back().ui_dirty);
  EXPECT_EQ(f.state.windows.back().window_id, second);

  command(C::SpaceEdit{"default", 5});
  command(C::SpaceEdit{"default", 0});
  // Unlike the message for a new space, this one carries no "fresh" field.
  EXPECT_EQ(f.shell_messages().back(), R"({"id":0,"profile":"default","type":"editSpace"})");
}

TEST_F(SpacesTest, SwitchSpaceOpensThePrivateOrTheProfileTabs) {
  const std::size_t tabs = f.state.window.tabs.tabs().size();
  // Without a profile, or with an unknown one, the command has nowhere to go and opens nothing.
  command(C::SwitchSpace{});
  command(C::SwitchSpace{.profile = "nobody"});
  EXPECT_EQ(f.state.window.tabs.tabs().size(), tabs);
  command(C::SwitchSpace{.profile = "p1", .incognito = true});
  EXPECT_TRUE(tab(active()).incognito);
  command(C::SwitchSpace{.profile = "p1"});
  EXPECT_EQ(tab(active()).profile, "p1");
  // The default profile already has a tab, so the switch activates it and opens no other.
  command(C::SwitchSpace{.profile = "default"});
  EXPECT_EQ(active(), a);
}

}  // namespace
}  // namespace talvo_browser::win::spaces
