#include "win/app/tabs/view_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scoped_env.h"
#include "tabs_fixture.h"
#include "test_support.h"
#include "win/wiring/loop/tick.h"
#include "win/app/windows/close.h"
#include "win/app/windows/moves.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

struct ViewQueueTest : ::testing::Test, testing::TabsFixture {
  talvo_browser::testing::TempDir data;
  talvo_browser::testing::ScopedEnv data_env{"TALVO_DATA_DIR", data.path().string()};

  // `n` tabs opened in the background in one go, as a folder of links or a restored session
  // opens them.
  std::vector<std::uint64_t> burst(int n) {
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < n; ++i) ids.push_back(open("https://" + std::to_string(i) + ".example/", false));
    return ids;
  }
  std::vector<std::uint64_t> with_views(const std::vector<std::uint64_t>& ids) const {
    std::vector<std::uint64_t> out;
    for (std::uint64_t id : ids) {
      if (state.window.views.contains(id)) out.push_back(id);
    }
    return out;
  }
  void first_loads_end() {
    for (auto& [id, view] : state.window.views) view.state->loaded_once = true;
  }
  void step(std::int64_t ms) {
    clock.advance(ms);
    tick(state);
  }
};

TEST_F(ViewQueueTest, ABurstGetsItsViewsAFewAtATimeNearestTheShownTabFirst) {
  const std::uint64_t shown = open("https://shown.example/");
  const std::vector<std::uint64_t> ids = burst(10);
  // Every tab is in the strip and the session at once; two views came at once.
  EXPECT_EQ(state.window.tabs.tabs().size(), 11u);
  EXPECT_TRUE(state.session_dirty);
  EXPECT_EQ(state.window.tabs.capture().tabs.size(), 11u);
  EXPECT_EQ(with_views(ids), (std::vector<std::uint64_t>{ids[0], ids[1]}));
  EXPECT_EQ(state.window.view_queue.size(), 8u);

  // The same turn has no more to give; the window comes back a frame later.
  tick(state);
  EXPECT_EQ(with_views(ids).size(), 2u);
  EXPECT_LE(state.window.wake_at, clock.monotonic() + kViewQueueStep);
  step(16);
  EXPECT_EQ(with_views(ids), (std::vector<std::uint64_t>{ids[0], ids[1], ids[2], ids[3]}));
  // Four pages on their first load hold the rest back until one ends.
  step(16);
  EXPECT_EQ(with_views(ids).size(), 4u);
  first_loads_end();
  step(16);
  EXPECT_EQ(with_views(ids).size(), 6u);
  step(16);
  EXPECT_EQ(with_views(ids).size(), 8u);
  step(16);
  EXPECT_EQ(with_views(ids).size(), 8u);
  // A first load that takes three seconds no longer counts.
  step(3000);
  EXPECT_EQ(with_views(ids).size(), 10u);
  EXPECT_TRUE(state.window.view_queue.empty());
  EXPECT_EQ(state.window.tabs.active(), shown);
  for (std::uint64_t id : ids) EXPECT_FALSE(state.window.views.at(id).visible) << id;
}

TEST_F(ViewQueueTest, AQueuedTabShownFirstGetsItsViewThen) {
  open("https://shown.example/");
  const std::vector<std::uint64_t> ids = burst(6);
  ASSERT_TRUE(state.window.view_queue.contains(ids[5]));
  activate_tab(state, ids[5]);
  EXPECT_TRUE(state.window.views.contains(ids[5]));
  EXPECT_TRUE(state.window.views.at(ids[5]).visible);
  EXPECT_FALSE(state.window.view_queue.contains(ids[5]));
  EXPECT_EQ(state.window.view_queue.size(), 3u);
  // The next ones come from beside the tab now shown: the queue's order follows the strip.
  first_loads_end();
  step(16);
  EXPECT_EQ(with_views(ids), (std::vector<std::uint64_t>{ids[0], ids[1], ids[3], ids[4], ids[5]}));
}

TEST_F(ViewQueueTest, TabsThatGoLeaveTheQueue) {
  open("https://shown.example/");
  const std::vector<std::uint64_t> ids = burst(6);
  // Closed before its turn.
  close_tab(state, ids[3]);
  EXPECT_FALSE(state.window.view_queue.contains(ids[3]));
  // Moved to another window before its turn: the window it goes to shows it.
  std::optional<multiwin::MovedTab> moved = multiwin::hide_moved_page(state, ids[4]);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(moved->view);
  EXPECT_FALSE(state.window.view_queue.contains(ids[4]));
  const WindowId other = park_window();
  ASSERT_TRUE(multiwin::activate_window(state, other));
  multiwin::reparent_tab_page(state, std::move(*moved));
  EXPECT_TRUE(state.window.views.contains(*state.window.tabs.active()));
  ASSERT_TRUE(multiwin::activate_window(state, 0));

  first_loads_end();
  step(16);
  step(16);
  EXPECT_TRUE(state.window.view_queue.empty());
  EXPECT_EQ(with_views(ids), (std::vector<std::uint64_t>{ids[0], ids[1], ids[2], ids[5]}));
}

TEST_F(ViewQueueTest, NothingIsBuiltForAWindowThatClosed) {
  open("https://shown.example/");
  const WindowId other = park_window();
  ASSERT_TRUE(multiwin::activate_window(state, other));
  state.window.shell_ready = true;
  open("https://other.example/");
  burst(8);
  ASSERT_FALSE(state.window.view_queue.empty());
  const std::size_t views_before = platform.web().views().size();
  multiwin::close_current_window(state);
  ASSERT_EQ(state.window.window_id, 0u);
  const std::size_t views_after_close = platform.web().views().size();
  EXPECT_LT(views_after_close, views_before);
  step(16);
  step(3000);
  // The window left may make its new-tab page ahead, nothing more.
  EXPECT_EQ(platform.web().views().size() - (state.window.spare.spare ? 1 : 0), views_after_close);
  EXPECT_TRUE(state.window.view_queue.empty());
}

}  // namespace
}  // namespace talvo_browser::win::app
