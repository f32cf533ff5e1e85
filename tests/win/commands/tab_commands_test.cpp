/*
 * Runs tab commands through handle_cmd against fake web views and compares two sides: what the
 * view was told, and what the tab list now holds. Some commands act on the active tab and others
 * name a tab by id, so the tests open background tabs to tell the two apart. Moving and
 * duplicating open a new tab, which is then found through the active tab.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "tabs_fixture.h"
#include "core/ipc/cmd.h"
#include "core/omnibox.h"
#include "win/commands/commands.h"

namespace talvo_browser::win::commands {
namespace {

using C = core::ipc::Cmd;

struct TabCommands : ::testing::Test {
  testing::TabsFixture f;
  app::AppState& app = f.state;

  template <class T>
  void run(T value, CmdSource source = CmdSource::Shell) {
    handle_cmd(app, C{std::move(value)}, source);
  }
  // The recorder names a view by its own number, not by the tab id, so the id is translated
  // through the view first.
  bool called(std::uint64_t tab, const std::string& what) {
    return f.platform.recorder().called("view " + std::to_string(f.view(tab).number()) + " " + what);
  }
  // The tab must exist, as the result of find is dereferenced unchecked. Tests that expect a tab
  // to be gone call find themselves.
  const core::tabs::Tab& tab(std::uint64_t id) { return *app.window.tabs.find(id); }
};

TEST(NextZoom, StepsOnWholePercentsWithinTheLimits) {
  struct Case {
    double current, delta, want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The sum is rounded to whole percents and then held between 0.25 and 5: 1/3 + 0.1 is 0.4333, so
  // 0.43, and 0.3 - 0.1 is 0.2, so 0.25. A step of 0 resets to 1. A current zoom that is not a
  // number counts as 1, and a step that is not a number resets like 0.
  for (const Case& c : {Case{1.0, 0.1, 1.1}, Case{1.1, -0.1, 1.0}, Case{1.7, 0, 1.0}, Case{0.3, -0.1, 0.25},
                        Case{4.95, 0.1, 5.0}, Case{nan, 0.1, 1.1}, Case{1.2, nan, 1.0}, Case{1.0 / 3, 0.1, 0.43}}) {
    EXPECT_DOUBLE_EQ(next_zoom(c.current, c.delta), c.want) << c.current << " " << c.delta;
  }
  // Ten steps up and ten down come back to 1 exactly.
  double z = 1.0;
  // 0.1 has no exact binary form, so plain additions would drift; rounding at each step is what
  // allows the exact comparison below.
  for (int i = 0; i < 10; ++i) z = next_zoom(z, 0.1);
  for (int i = 0; i < 10; ++i) z = next_zoom(z, -0.1);
  EXPECT_EQ(z, 1.0);
}

TEST_F(TabCommands, TheActiveTabsPageIsZoomedFoundAndStopped) {
  const std::uint64_t a = f.open("https://a.example/");
  run(C::Zoom{0.1});
  EXPECT_DOUBLE_EQ(f.view(a).zoom(), 1.1);
  EXPECT_DOUBLE_EQ(tab(a).zoom, 1.1);
  run(C::Zoom{0});
  EXPECT_DOUBLE_EQ(tab(a).zoom, 1.0);

  run(C::FindText{"chữ", true, false});
  EXPECT_TRUE(called(a, "find chữ backward"));
  // Searching for nothing ends the search just as closing the find bar does, hence two stops in
  // the count below.
  run(C::FindText{"", false, true});
  run(C::FindClose{});
  EXPECT_EQ(std::ranges::count(f.platform.recorder().calls(),
                               "view " + std::to_string(f.view(a).number()) + " stop finding"),
            2);
  run(C::Find{});
  EXPECT_EQ(f.shell_messages().back(), R"({"type":"findOpen"})");

  run(C::Stop{});
  EXPECT_TRUE(called(a, "stop"));
  app.settings.homepage = "talvo://history";
  run(C::Home{});
  EXPECT_EQ(tab(a).url, core::omnibox::internal_page_url("history"));
}

TEST_F(TabCommands, MuteReloadAndDuplicateNameTheirTab) {
  const std::uint64_t a = f.open("https://a.example/");
  // b stays in the background, so a command that wrongly fell back to the active tab would show up
  // on a.
  const std::uint64_t b = f.open("https://b.example/", false);
  run(C::MuteTab{b, true});
  EXPECT_TRUE(f.view(b).muted());
  EXPECT_TRUE(tab(b).muted);
  EXPECT_FALSE(f.view(a).muted());

  const int before = f.view(b).reloads();
  run(C::ReloadTab{b});
  EXPECT_EQ(f.view(b).reloads(), before + 1);

  run(C::DuplicateTab{b});
  const auto copy = app.window.tabs.active();
  ASSERT_TRUE(copy && *copy != a && *copy != b);
  EXPECT_EQ(tab(*copy).url, "https://b.example/");
  EXPECT_EQ(tab(*copy).profile, "default");

  // Ids of no tab change nothing.
  const std::size_t count = app.window.tabs.tabs().size();
  run(C::DuplicateTab{999});
  run(C::MuteTab{999, true});
  run(C::ReloadTab{999});
  EXPECT_EQ(app.window.tabs.tabs().size(), count);
}

TEST_F(TabCommands, ATabMovesOnlyToAnotherExistingProfileAndNeverWhenPrivate) {
  app.profiles.profiles.push_back({"p1", "Công việc", "#3366ff", 1});
  const std::uint64_t a = f.open("https://a.example/");
  const std::uint64_t secret = f.open("https://s.example/", false, true);
  // An unknown profile, the tab's own profile and an empty id each leave the tab where it is.
  for (const char* profile : {"nobody", "default", ""}) run(C::MoveTabToProfile{a, profile});
  run(C::MoveTabToProfile{secret, "p1"});
  EXPECT_NE(app.window.tabs.find(a), nullptr);
  EXPECT_NE(app.window.tabs.find(secret), nullptr);

  // The move closes the old tab and opens another in the target profile, so the id held before is
  // no longer valid afterwards.
  run(C::MoveTabToProfile{a, "p1"});
  EXPECT_EQ(app.window.tabs.find(a), nullptr);
  const auto moved = app.window.tabs.active();
  ASSERT_TRUE(moved);
  EXPECT_EQ(tab(*moved).url, "https://a.example/");
  EXPECT_EQ(tab(*moved).profile, "p1");
}

TEST_F(TabCommands, SwitchingProfileFromTheNewTabPageClosesIt) {
  app.profiles.profiles.push_back({"p1", "Công việc", "#3366ff", 1});
  const std::uint64_t page = f.open(core::omnibox::internal_page_url("newtab"));
  const std::uint64_t web = f.open("https://a.example/", false);
  run(C::SwitchProfile{"nobody"}, CmdSource::page(page));
  EXPECT_NE(app.window.tabs.find(page), nullptr);

  // The sender decides what closes: a switch asked for from a tab with a web page leaves that tab
  // open, while the same command from the new tab page closes it.
  run(C::SwitchProfile{"p1"}, CmdSource::page(web));
  EXPECT_NE(app.window.tabs.find(web), nullptr);
  run(C::SwitchProfile{"p1"}, CmdSource::page(page));
  EXPECT_EQ(app.window.tabs.find(page), nullptr);
  EXPECT_EQ(tab(*app.window.tabs.active()).profile, "p1");
}

}  // namespace
}  // namespace talvo_browser::win::commands
