/*
 * Checks how tick turns elapsed time into seconds for the site in view. The fixture opens a
 * limited site, and step moves the clock and ticks once, so each call stands for one pass of the
 * loop. Between ticks the state keeps the time last accounted for and the milliseconds not yet
 * counted. A change of status then leads to the log line, the veil and the menu.
 */
#include "win/limits/tick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabs_fixture.h"
#include "test_support.h"
#include "win/limits/limits.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::limits {
namespace {

struct Counting : ::testing::Test, testing::TabsFixture {
  talvo_browser::testing::TempDir data;
  std::uint64_t tab = 0;

  Counting() {
    state.data_dir = data.path();
    state.settings.time_limits = {{"b.vn", 30}};
    desktop.foreground = 1;
    tab = open("https://www.b.vn/");
  }
  // Reads today's count for b.vn only; the window test below looks up its other site itself.
  std::uint64_t used() { return state.usage.usage.used_today(today(state), {"b.vn", 30}).used; }
  void step(std::int64_t ms) {
    clock.advance(ms);
    tick(state);
  }
};

TEST_F(Counting, WholeSecondsWithCarryAndCap) {
  struct Case {
    std::vector<std::int64_t> steps;
    std::uint64_t seconds, carry;
  };
  // In the second row 1700 ms give 1 s and carry 700; with 1300 more that makes 2000, so 2 s are
  // added and nothing is carried. The stall drops what is over 5 s and does not carry it.
  const Case cases[] = {
      {{1700}, 1, 700},
      {{1700, 1300}, 3, 0},
      {{30000}, 5, 0},       // a stall counts 5 s
      {{999}, 0, 0},         // under a second: nothing, not even the clock
      {{999, 2}, 1, 1},      // ... so the next tick counts the whole 1001 ms
  };
  for (const Case& c : cases) {
    state.usage = {};
    // Without this the first step would count from the zero time left by the reset.
    state.usage.accounted_at = clock.monotonic();
    for (std::int64_t ms : c.steps) step(ms);
    EXPECT_EQ(used(), c.seconds) << c.steps.size() << " steps from " << c.steps[0];
    EXPECT_EQ(state.usage.carry_ms, c.carry) << c.steps[0];
  }
}

TEST_F(Counting, OnlyWhileTheUserIsThere) {
  struct Case {
    const char* what;
    bool other_program, minimised, overview, audible;
    std::uint64_t idle_ms;
    std::uint64_t want;
  };
  // The idle limit is reached at exactly 60000 ms. Sound outweighs idleness, but not another
  // program in front.
  const Case cases[] = {
      {"in view", false, false, false, false, 0, 2},
      {"another program in front", true, false, false, true, 0, 0},
      {"minimised", false, true, false, false, 0, 0},
      {"tab overview", false, false, true, false, 0, 0},
      {"idle and silent", false, false, false, false, 60000, 0},
      {"idle but playing", false, false, false, true, 60000, 2},
      {"nearly idle", false, false, false, false, 59999, 2},
  };
  for (const Case& c : cases) {
    // Only the counts are reset, so ticks that count nothing must still move the accounted time
    // on. If they did not, "idle but playing" would make up for the rows before it and give 5 s,
    // not 2.
    state.usage.usage = {};
    desktop.foreground_is_other_program = c.other_program;
    native(state.window).set_minimized(c.minimised);
    state.window.overview_open = c.overview;
    desktop.idle = c.idle_ms;
    state.window.tabs.update_tab(tab, [&](core::tabs::Tab& t) { t.audible = c.audible; });
    step(2000);
    EXPECT_EQ(used(), c.want) << c.what;
  }
}

TEST_F(Counting, StatusChangesAreLoggedAndChecked) {
  state.usage.usage.add_seconds(today(state), "b.vn", 1555);  // 245 s left
  talvo_browser::testing::LogCapture log;
  std::vector<std::string> seen;
  auto note = [&] {
    for (const auto& line : log.lines()) {
      if (line.target == "talvo_browser::win::limits") seen.push_back(line.message);
    }
    // Cleared so each line is noted once, while seen keeps the whole history.
    log.clear();
  };
  step(5000);  // 240 left: warning
  note();
  EXPECT_EQ(seen, std::vector<std::string>{"giới hạn thời gian: Warning (1560 / 1800 giây)"});
  EXPECT_TRUE(state.usage.veiled.empty());
  EXPECT_EQ(state.usage.minutes_left.at("b.vn"), 4u);
  // 48 ticks of 5 s use up the last 240 s. Reaching exactly 1800 already counts as over.
  for (int i = 0; i < 48; ++i) step(5000);
  note();
  // Only the change is logged; the ticks in between, still in Warning, add no line.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], "giới hạn thời gian: Over (1800 / 1800 giây)");
  EXPECT_EQ(state.usage.veiled.count(tab), 1u);
  EXPECT_EQ(state.usage.minutes_left.at("b.vn"), 0u);
  bool menu = false;
  for (const std::string& m : shell_messages()) menu |= m.find(R"("reached":true)") != std::string::npos;
  EXPECT_TRUE(menu);
  // Over: no more seconds.
  step(5000);
  EXPECT_EQ(used(), 1800u);
}

TEST_F(Counting, LastFocusedWindowCounts) {
  // A limited site read in a small window is counted, not the main window's tab.
  state.settings.time_limits.push_back({"c.vn", 30});
  const app::WindowId small = park_window(app::WindowKind::Small);
  // Made current first, so that the page below opens in the small window.
  ASSERT_TRUE(multiwin::activate_window(state, small));
  open("https://c.vn/small");
  ASSERT_TRUE(multiwin::activate_window(state, 0));
  // Now the current window and the last focused one differ, and the tick has to follow the focus.
  multiwin::note_focus(state, small);
  step(3000);
  EXPECT_EQ(used(), 0u);
  EXPECT_EQ(state.usage.usage.used_today(today(state), {"c.vn", 30}).used, 3u);
  // The tick may switch windows to count, but code running after it relies on the one that was
  // current.
  EXPECT_EQ(state.window.window_id, 0u) << "the current window is put back";
}

}  // namespace
}  // namespace talvo_browser::win::limits
