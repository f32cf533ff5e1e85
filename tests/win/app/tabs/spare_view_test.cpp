/*
 * Drives the window's tick with a fake clock and checks when a hidden new-tab view is built ahead,
 * which new tab takes it and what makes it go. The fixture starts with one loaded tab and counts
 * how often the new-tab state is asked for, so a test can tell a page handed over from the spare
 * from one built afresh. Time moves only through the step helper, and the waiting helper repeats
 * it until a spare turns up. Pages of the fake platform do not finish loading by themselves, so a
 * test must mark a tab loaded before its window can count as idle.
 */
#include "win/app/tabs/spare_view.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ipc/cmd.h"
#include "core/ipc/scripts.h"
#include "core/omnibox.h"
#include "tabs_fixture.h"
#include "win/wiring/loop/tick.h"
#include "win/commands/commands.h"
#include "win/multiwin/multiwin.h"
#include "win/tasks/report.h"

namespace talvo_browser::win::app {
namespace {

constexpr std::string_view kNewTab = "https://talvo.localhost/newtab";

struct SpareViewTest : ::testing::Test, testing::TabsFixture {
  std::uint64_t shown = 0;
  int states_built = 0;

  void SetUp() override {
    shown = open("https://shown.example/");
    loaded(shown);
    // The running number in the JSON ties a state to the call that built it: n is 1 for the first
    // call, so a test can see both how many were built and which one reached the page.
    state.newtab_state = [this](AppState&, std::string_view profile) -> std::optional<std::string> {
      ++states_built;
      return R"({"type":"newtab","profile":")" + std::string(profile) + R"(","n":)" + std::to_string(states_built) + "}";
    };
  }
  // The clock moves before the tick, so the tick already sees the new time; one step is one turn
  // of the loop, however many milliseconds it covers.
  void step(std::int64_t ms) {
    clock.advance(ms);
    tick(state);
  }
  // A new-tab page as Ctrl+T opens it.
  std::uint64_t new_tab(std::optional<std::string> profile = std::nullopt, bool incognito = false) {
    return open_tab(state, std::nullopt, std::move(profile), incognito, std::nullopt, true).value();
  }
  // What the view's load completion does to the tab; the fake view never loads.
  void loaded(std::uint64_t tab) {
    state.window.tabs.update_tab(tab, [](core::tabs::Tab& t) { t.loading = false; });
  }
  // Points into the current window's optional, so fetch it again after anything that may take,
  // drop or remake the spare.
  const SpareView* spare() const { return state.window.spare.spare ? &*state.window.spare.spare : nullptr; }
  // The spare made once the window has been idle for a while.
  std::uint64_t wait_for_spare() {
    // Gives up after 8 steps, 4000 ms in all, and then returns 0. If a spare is already there, its
    // id comes back with no tick and no time passed.
    for (int i = 0; i < 8 && spare() == nullptr; ++i) step(500);
    return spare() != nullptr ? spare()->view.id : 0;
  }
};

TEST_F(SpareViewTest, AnIdleWindowMakesOneThatTheNextNewTabTakesWithItsStateAsItIsThen) {
  tick(state);
  EXPECT_EQ(spare(), nullptr) << "not in the same turn as the start";
  const std::uint64_t id = wait_for_spare();
  ASSERT_NE(id, 0u);
  EXPECT_EQ(spare()->profile, "default");
  // The reference outlives the spare's slot, because the view object itself passes to the tab; the
  // address check further down relies on that.
  platform::fake::FakeWebView& made = fake(*spare()->view.web);
  EXPECT_EQ(made.url(), kNewTab);
  EXPECT_FALSE(made.visible());
  // It is no tab: not in the strip, the views, the session or the tab counts.
  EXPECT_EQ(state.window.tabs.tabs().size(), 1u);
  EXPECT_FALSE(state.window.views.contains(id));
  EXPECT_EQ(state.window.tabs.capture().tabs.size(), 1u);
  EXPECT_EQ(tasks::task_tabs(state).size(), 1u) << "the task manager lists no tab for it";
  EXPECT_EQ(states_built, 0) << "its document carries its state";

  // The page is reported as committed before the tab is asked for, so the state can be expected
  // among the scripts as soon as the tab takes the view.
  made.fire_committed(std::string(kNewTab));
  const std::size_t views_before = platform.web().views().size();
  const std::uint64_t tab = new_tab();
  EXPECT_EQ(tab, id);
  EXPECT_EQ(platform.web().views().size(), views_before) << "no view made for the tab";
  ASSERT_TRUE(state.window.views.contains(tab));
  EXPECT_EQ(&fake(*state.window.views.at(tab).web), &made);
  EXPECT_TRUE(made.visible());
  EXPECT_EQ(state.window.tabs.active(), tab);
  EXPECT_EQ(spare(), nullptr);
  EXPECT_EQ(states_built, 1);
  // With n at 1, this state was built when the tab took the view, not while the spare was waiting.
  EXPECT_EQ(made.scripts_run().back(),
            core::ipc::receive_call_script(R"({"type":"newtab","profile":"default","n":1})"));

  // The next one comes soon, so that a second new tab finds one too, with an id of its own;
  // not in the turn that took this one, and not while the user types in the address bar.
  tick(state);
  EXPECT_EQ(spare(), nullptr);
  // The typing falls at 100 ms. The next tick comes 400 ms after it and must still hold back; the
  // one after that, 700 ms after the typing, must have made the spare.
  step(100);
  commands::handle_cmd(state, core::ipc::decode_cmd(R"({"cmd":"omniboxInput","text":"v"})").value(),
                       commands::CmdSource::Shell);
  step(400);
  EXPECT_EQ(spare(), nullptr) << "typing";
  step(300);
  ASSERT_NE(spare(), nullptr) << "soon after the typing stopped";
  const std::uint64_t next = spare()->view.id;
  EXPECT_NE(next, tab);
  EXPECT_EQ(new_tab(), next) << "the second new tab";
  // The spare draws its id from the same sequence as the tabs, so the tab opened after it gets the
  // very next number.
  EXPECT_EQ(open("https://web.example/"), next + 1) << "a reserved id goes to no other tab";
}

TEST_F(SpareViewTest, OnlyANewTabPageOfItsOwnProfileAndNoPrivateTabTakesIt) {
  state.profiles.profiles.push_back({"work", "Công việc", "#3B9154", 0});
  const std::uint64_t id = wait_for_spare();
  ASSERT_NE(id, 0u);
  struct Case {
    const char* what;
    std::function<std::uint64_t()> open_one;
  };
  // The last case differs from the new-tab address by its fragment alone, and that is enough to
  // refuse the spare.
  const Case cases[] = {
      {"a private new tab", [&] { return new_tab(std::nullopt, true); }},
      {"a new tab of another profile", [&] { return new_tab("work"); }},
      {"a web page", [&] { return open("https://other.example/"); }},
      {"an internal page other than the new-tab page", [&] { return open("https://talvo.localhost/newtab#x"); }},
  };
  for (const Case& c : cases) {
    const std::uint64_t tab = c.open_one();
    EXPECT_NE(tab, id) << c.what;
    ASSERT_NE(spare(), nullptr) << c.what;
    EXPECT_EQ(spare()->view.id, id) << c.what;
    // Puts each case back on the same ordinary tab. The loop runs no tick itself, so what is
    // checked is the effect of opening a tab and not that of a later turn.
    activate_tab(state, shown);
  }
  EXPECT_EQ(states_built, 0);
  // Naming the profile outright matches the spare just as leaving it out does.
  EXPECT_EQ(new_tab("default"), id);
}

TEST_F(SpareViewTest, NoneIsMadeWhileTheWindowIsBusyOrShowsAPrivateTab) {
  struct Case {
    const char* what;
    std::function<void()> busy;
    std::function<void()> over;
  };
  const Case cases[] = {
      {"start-up's late work waits", [&] { state.late_start.pending = true; }, [&] { state.late_start.pending = false; }},
      {"the shown page loads",
       [&] { state.window.tabs.update_tab(shown, [](core::tabs::Tab& t) { t.loading = true; }); },
       [&] { state.window.tabs.update_tab(shown, [](core::tabs::Tab& t) { t.loading = false; }); }},
      {"the shell is not ready", [&] { state.window.shell_ready = false; }, [&] { state.window.shell_ready = true; }},
      {"a private tab is shown", [&] { activate_tab(state, open("https://p.example/", true, true)); },
       [&] { activate_tab(state, shown); }},
  };
  for (const Case& c : cases) {
    c.busy();
    // Three seconds of quiet pass with the obstacle in place, so its absence is due to the
    // obstacle and not to a short wait.
    step(3000);
    EXPECT_EQ(spare(), nullptr) << c.what;
    c.over();
    EXPECT_NE(wait_for_spare(), 0u) << c.what;
    // Without this the next case would begin with a spare in place and its check for none would
    // fail.
    drop_spare_views(state);
    EXPECT_EQ(spare(), nullptr);
  }
}

TEST_F(SpareViewTest, AStaleOneIsMadeAnewAndOneWhosePageOrProfileWentIsLetGo) {
  const std::uint64_t first = wait_for_spare();
  ASSERT_NE(first, 0u);
  // Made with the light scheme; the view cannot be told another one.
  state.settings.theme = core::settings::Theme::Dark;
  // No time has passed since the theme changed: this turn lets the old view go and does not build
  // its successor yet.
  tick(state);
  EXPECT_EQ(spare(), nullptr);
  const std::uint64_t second = wait_for_spare();
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  // Changed between two ticks: the new tab does not take it, and gets a view of its own.
  state.settings.theme = core::settings::Theme::Light;
  const std::uint64_t tab = new_tab();
  EXPECT_NE(tab, second);
  EXPECT_TRUE(state.window.views.contains(tab));
  // Neither spare was taken so far, and the tab with a view of its own did not ask the callback
  // either.
  EXPECT_EQ(states_built, 0);

  // The tab just opened still counts as loading, which would hold a spare back; the first tab is
  // loaded already.
  activate_tab(state, shown);
  const std::uint64_t third = wait_for_spare();
  ASSERT_NE(third, 0u);
  EXPECT_FALSE(drop_spare_view(state, shown)) << "a tab's page is no spare";
  EXPECT_TRUE(drop_spare_view(state, third)) << "its renderer went";
  EXPECT_EQ(spare(), nullptr);

  state.profiles.profiles.push_back({"work", "Công việc", "#3B9154", 0});
  const std::uint64_t work_tab = new_tab("work");
  activate_tab(state, work_tab);
  loaded(work_tab);
  step(3000);
  const std::uint64_t work = wait_for_spare();
  ASSERT_NE(work, 0u);
  // The spare follows the profile of the tab being shown, here "work" and no longer "default".
  ASSERT_EQ(spare()->profile, "work");
  commands::delete_profile(state, "work");
  EXPECT_EQ(spare(), nullptr);
}

TEST_F(SpareViewTest, OnlyTheWindowTheUserWorksInKeepsOne) {
  ASSERT_NE(wait_for_spare(), 0u);
  const WindowId other = park_window();
  {
    // While this guard lives, state.window is the other window; the block ends it so that the
    // checks below read the first window again.
    const multiwin::CurrentWindow in(state, other);
    state.window.shell_ready = true;
    loaded(open_tab(state, "https://second.example/", std::nullopt, false, std::nullopt, true).value());
  }
  // The back of this list is the window focused last, so this makes the other window the one in
  // use.
  state.focus_order.push_back(other);
  step(500);
  EXPECT_EQ(spare(), nullptr);
  const multiwin::CurrentWindow in(state, other);
  EXPECT_NE(wait_for_spare(), 0u);
}

}  // namespace
}  // namespace talvo_browser::win::app
