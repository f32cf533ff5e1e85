/*
 * Checks the queue of tabs that wait for their web view: which one comes next, how many may be
 * taken in one turn of time, and how many built views still count as loading. The queue holds only
 * ids; the order comes from the tab list passed to take_next, seen from the tab that is shown.
 */
#include "win/state/view_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tab_list_access.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;
using core::Instant;

// A strip of `n` tabs with ids 1..n, the tab at `active` (an index) shown.
core::tabs::TabList strip(const core::Clock& clock, int n, std::optional<int> active) {
  core::tabs::TabList tabs(clock);
  for (int i = 0; i < n; ++i) (void)tabs.open("default", false, "https://a.example/", std::nullopt, false);
  if (active) {
    (void)tabs.activate(tabs.tabs()[*active].id);
  } else {
    // Reaches past the public interface of the list to get one in which no tab is shown.
    core::tabs::testing::TabListAccess::active(tabs).reset();
  }
  return tabs;
}

// Takes until the queue has nothing more for this list. Ids unknown to the list are not returned,
// but they leave the queue as well.
std::vector<std::uint64_t> drain(ViewQueue& q, const core::tabs::TabList& tabs) {
  std::vector<std::uint64_t> order;
  while (auto next = q.take_next(tabs)) order.push_back(*next);
  return order;
}

TEST(ViewQueue, TheTabsNearestTheShownOneComeFirstTheRightSideBeforeTheLeft) {
  const core::ManualClock clock;
  struct Case {
    std::optional<int> active;  // index in a strip of 7
    std::vector<std::uint64_t> waiting;
    // With index 3, tab 4 is shown. Distance one gives 5 and then 3, distance two 6 and 2,
    // distance three 7 and 1. The order in which the ids were pushed plays no part.
    std::vector<std::uint64_t> order;
  } cases[] = {
      {3, {1, 2, 3, 5, 6, 7}, {5, 3, 6, 2, 7, 1}},
      {0, {7, 3, 2}, {2, 3, 7}},
      {6, {1, 5, 6}, {6, 5, 1}},
      {std::nullopt, {6, 2, 4}, {2, 4, 6}},  // nothing shown: from the left end
      {3, {4}, {4}},                         // the shown tab itself, when it waits
  };
  for (const Case& c : cases) {
    const core::tabs::TabList tabs = strip(clock, 7, c.active);
    ViewQueue q;
    for (std::uint64_t id : c.waiting) q.push(id);
    EXPECT_EQ(drain(q, tabs), c.order);
    EXPECT_TRUE(q.empty());
  }
}

TEST(ViewQueue, TabsTheListNoLongerHasAreLetGo) {
  const core::ManualClock clock;
  const core::tabs::TabList tabs = strip(clock, 3, 0);
  ViewQueue q;
  q.push(2);
  q.push(42);
  q.push(2);  // once
  // Ids are not checked when pushed, so 42 counts until take_next compares it with the list.
  EXPECT_EQ(q.size(), 2u);
  EXPECT_EQ(drain(q, tabs), std::vector<std::uint64_t>{2});
  EXPECT_TRUE(q.empty());
  q.push(3);
  EXPECT_TRUE(q.drop(3));
  EXPECT_FALSE(q.drop(3));
  EXPECT_FALSE(q.take_next(tabs));
}

TEST(ViewQueue, EachTurnOfTimeAllowsItsShare) {
  const Instant t0{std::chrono::seconds(10)};
  ViewQueue q;
  EXPECT_TRUE(q.take_share(t0, 2, 16ms));
  // One of the two shares is still free, so the answer is the time asked about. Once both are used
  // it is the start of the next turn, t0 + 16ms.
  EXPECT_EQ(q.share_at(t0, 2, 16ms), t0);
  EXPECT_TRUE(q.take_share(t0 + 5ms, 2, 16ms));
  EXPECT_FALSE(q.take_share(t0 + 15ms, 2, 16ms));
  EXPECT_EQ(q.share_at(t0 + 15ms, 2, 16ms), t0 + 16ms);
  EXPECT_TRUE(q.take_share(t0 + 16ms, 2, 16ms));  // a new turn
  EXPECT_TRUE(q.take_share(t0 + 17ms, 2, 16ms));
  // The second turn began at t0 + 16ms and lasts until t0 + 32ms, so 31ms still lies within it and
  // both shares are gone.
  EXPECT_FALSE(q.take_share(t0 + 31ms, 2, 16ms));
}

TEST(ViewQueue, ViewsCountAsLoadingUntilTheirLoadEndsOrTheLimitPasses) {
  const Instant t0{std::chrono::seconds(10)};
  ViewQueue q;
  q.note_built(1, t0);
  q.note_built(2, t0 + 1s);
  q.note_built(3, t0 + 2s);
  auto loaded = [](std::uint64_t tab) { return tab == 2; };
  // Tab 2 reports its load as ended, which leaves tabs 1 and 3.
  EXPECT_EQ(q.settle(t0 + 2s, 3s, loaded), 2u);
  EXPECT_EQ(q.settle(t0 + 3s, 3s, loaded), 1u);  // the first has had its three seconds
  // Tab 3 was built at t0 + 2s, so its three seconds are up at exactly this time; reaching the
  // limit is enough.
  EXPECT_EQ(q.settle(t0 + 5s, 3s, loaded), 0u);
}

}  // namespace
}  // namespace talvo_browser::win::app
