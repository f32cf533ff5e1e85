/*
 * Checks the delayed work on tabs: pictures taken a while after a change, views hidden after a
 * switch, and views dropped from tabs that sleep. Scheduling records a due time in the window, and
 * the run_due calls act on what has come due, so the tests move the clock and make these calls
 * themselves. Sleeping has its own pass, which keeps the time of its last run, and sleep_tab still
 * refuses a tab whose page is needed.
 */
#include "win/app/tabs/tab_timers.h"

#include <gtest/gtest.h>

#include "tabs_fixture.h"
#include "win/app/tabs/tabs.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

class TabTimersTest : public ::testing::Test {
 protected:
  TabTimersTest() {
    app_.settings.ambient_chrome = false;  // only the schedules below ask for pictures
  }
  // Counts the pictures asked of the view and not yet delivered. The window's pending_captures is
  // something else: it holds the due times of pictures not asked for yet.
  std::size_t captures(std::uint64_t tab) { return f_.view(tab).pending_captures(); }
  void advance(std::chrono::milliseconds ms) { f_.clock.advance(ms.count()); }

  testing::TabsFixture f_;
  AppState& app_ = f_.state;
};

TEST_F(TabTimersTest, SchedulesKeepTheEarlierAndSpaceCaptures) {
  const std::uint64_t a = f_.open("https://a.example/");
  // Removes what opening the tab may have scheduled, so just the two schedules below count.
  app_.window.pending_captures.clear();
  schedule_tab_timer(app_, a, 250ms);
  schedule_tab_timer(app_, a, 90ms);
  advance(89ms);
  run_due_captures(app_);
  EXPECT_EQ(captures(a), 0u);
  advance(1ms);
  run_due_captures(app_);
  EXPECT_EQ(captures(a), 1u);
  advance(300ms);
  run_due_captures(app_);
  EXPECT_EQ(captures(a), 1u);  // the 250 ms schedule went with the first

  // 100 ms after that capture a 90 ms schedule moves to 330 ms after it.
  const Instant captured = app_.window.last_captures.at(a);
  // Pretends the last picture was taken 100 ms ago. Due in 90 ms would be 190 ms after it, which
  // is too close, so the schedule moves to 330 ms after it, or 230 ms from now.
  app_.window.last_captures[a] = app_.clock.monotonic() - 100ms;
  schedule_tab_timer(app_, a, 90ms);
  EXPECT_EQ(app_.window.pending_captures.at(a), app_.window.last_captures.at(a) + 330ms);
  // The window must wake no later than the due time, or the picture would be late.
  EXPECT_LE(app_.window.wake_at, app_.window.pending_captures.at(a));
  EXPECT_GT(app_.clock.monotonic(), captured);
}

TEST_F(TabTimersTest, ACaptureDueForAnotherTabIsDropped) {
  const std::uint64_t a = f_.open("https://a.example/");
  const std::uint64_t b = f_.open("https://b.example/", false);
  app_.window.pending_captures.clear();
  schedule_tab_timer(app_, b, 90ms);
  advance(100ms);
  run_due_captures(app_);
  EXPECT_EQ(captures(b), 0u);
  EXPECT_EQ(captures(a), 0u);
  // The entry for the background tab is removed, not put off, so coming back to that tab later
  // does not set off an old schedule.
  EXPECT_TRUE(app_.window.pending_captures.empty());
}

TEST_F(TabTimersTest, TheCaptureCondition) {
  struct Case {
    bool previews, ambient, thumbnails, safe, overview;
    bool captured;
  };
  // With thumbnails on, either previews or the ambient colour is enough. The ambient colour
  // without thumbnails is not, and safe mode or an open overview rules a picture out even when the
  // switches allow it.
  const Case cases[] = {
      {true, false, true, false, false, true}, {true, false, true, true, false, false},
      {false, true, true, false, false, true}, {false, true, false, false, false, false},
      {false, true, true, true, false, false}, {true, true, true, false, true, false},
  };
  for (const Case& c : cases) {
    // A fixture of its own per row, because an earlier picture would hold back the next one
    // through the spacing rule.
    testing::TabsFixture f;
    const std::uint64_t a = f.open("https://a.example/");
    f.state.settings.tab_previews = c.previews;
    f.state.settings.ambient_chrome = c.ambient;
    f.state.settings.thumbnails = c.thumbnails;
    f.state.safe_mode = c.safe;
    f.state.window.overview_open = c.overview;
    f.state.window.pending_captures.clear();
    const std::size_t before = f.view(a).pending_captures();
    schedule_tab_timer(f.state, a, 0ms);
    run_due_captures(f.state);
    EXPECT_EQ(f.view(a).pending_captures() - before, c.captured ? 1u : 0u)
        << c.previews << c.ambient << c.thumbnails << c.safe << c.overview;
  }
}

TEST_F(TabTimersTest, AmbientRefreshWhilePlaying) {
  app_.settings.ambient_chrome = true;
  const std::uint64_t a = f_.open("https://a.example/");
  app_.window.pending_captures.clear();
  app_.window.last_captures[a] = app_.clock.monotonic();
  app_.window.tabs.update_tab(a, [](core::tabs::Tab& t) { t.audible = true; });
  advance(3000ms);
  run_due_captures(app_);
  EXPECT_TRUE(app_.window.pending_captures.empty());  // not more than 3 s old yet
  advance(1ms);
  run_due_captures(app_);
  ASSERT_TRUE(app_.window.pending_captures.contains(a));
  const std::size_t before = captures(a);
  // The pass before only scheduled the refresh. This one takes the picture without any clock
  // movement, so the refresh was due at once.
  run_due_captures(app_);
  EXPECT_EQ(captures(a), before + 1);
}

TEST_F(TabTimersTest, HidesAreDueLaterAndShowingAgainCancelsThem) {
  const std::uint64_t a = f_.open("https://a.example/");
  const std::uint64_t b = f_.open("https://b.example/");
  ASSERT_TRUE(app_.window.pending_hides.contains(a));
  EXPECT_TRUE(app_.window.views.at(a).visible);  // waits for its last picture
  // Cancels the hide waiting for a and starts one for b, so 2 seconds later b is hidden and a is
  // not.
  activate_tab(app_, a);
  advance(2000ms);
  run_due_hides(app_);
  EXPECT_TRUE(app_.window.views.at(a).visible);
  EXPECT_FALSE(app_.window.views.at(b).visible);  // its own hide came due
  EXPECT_TRUE(app_.window.pending_hides.empty());
}

// A tab must be idle for longer than the limit: tab 2, at exactly 30 minutes, stays awake, while
// tab 3 is one millisecond over. Tab 3 is missing from the first result because it is the active
// tab, and appears once none is.
TEST(SleepCandidates, IdleUnpinnedSilentBackgroundTabs) {
  const std::uint64_t limit = 30 * 60000;
  const std::uint64_t now = 10'000'000;
  auto tab = [&](std::uint64_t id, std::uint64_t idle) {
    core::tabs::Tab t;
    t.id = id;
    t.last_active = now - idle;
    return t;
  };
  std::vector<core::tabs::Tab> tabs = {tab(1, limit + 1000), tab(2, limit),     tab(3, limit + 1), tab(4, limit * 2),
                                       tab(5, limit * 2),    tab(6, limit * 2), tab(7, limit * 2)};
  tabs[3].pinned = true;
  tabs[4].audible = true;
  tabs[5].sleeping = true;
  // A plain unsigned now - last_active would wrap round to a huge idle time here and put the tab
  // to sleep.
  tabs[6].last_active = now + 5000;  // a clock that went back: not idle
  EXPECT_EQ(sleep_candidates(tabs, 3, limit, now), (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(sleep_candidates(tabs, std::nullopt, limit, now), (std::vector<std::uint64_t>{1, 3}));
}

TEST_F(TabTimersTest, SleepingDropsTheViewUnlessTheTabIsNeeded) {
  const std::uint64_t a = f_.open("https://a.example/");
  const std::uint64_t b = f_.open("https://b.example/", false);
  const std::uint64_t c = f_.open("https://c.example/", false);
  advance(16ms);  // the next frame's share of background views
  const std::uint64_t d = f_.open("https://d.example/", false);
  (void)f_.view(b).navigate("https://b.example/later");
  (void)f_.view(c).navigate("about:blank");
  app_.downloads.records().push_back({.state = std::string(core::downloads::kProgress), .id = 1, .tab_id = d});
  // Tab a is active as well, so this entry alone proves little; tab e below has a sign-in window
  // and is in the background.
  app_.sign_in_windows.push_back({.tab = a, .request = 1});

  for (std::uint64_t t : {a, b, c, d}) sleep_tab(app_, t);
  EXPECT_TRUE(app_.window.views.contains(a));  // active
  EXPECT_TRUE(app_.window.views.contains(d));  // its download runs
  EXPECT_FALSE(app_.window.views.contains(b));
  EXPECT_FALSE(app_.window.views.contains(c));
  const core::tabs::Tab& tb = *app_.window.tabs.find(b);
  EXPECT_TRUE(tb.sleeping);
  // The address comes from the view as it is dropped, so waking the tab returns to the later page
  // and not to the one it was opened with.
  EXPECT_EQ(tb.url, "https://b.example/later");
  EXPECT_EQ(app_.window.tabs.find(c)->url, "https://c.example/");  // about:blank keeps the address

  // A tab whose sign-in window is open keeps its page while it is in the background.
  const std::uint64_t e = f_.open("https://e.example/", false);
  app_.sign_in_windows.push_back({.tab = e, .request = 2});
  sleep_tab(app_, e);
  EXPECT_TRUE(app_.window.views.contains(e));
}

TEST_F(TabTimersTest, TheSleepingPassRunsOnceAMinute) {
  app_.settings.sleep_after_minutes = 30;
  const std::uint64_t a = f_.open("https://a.example/", false);
  f_.open("https://b.example/");
  app_.window.tabs.update_tab(a, [&](core::tabs::Tab& t) { t.last_active = 0; });
  // Starts the minute from a known time: after exactly 60 s the pass does not run yet, and one
  // millisecond later it does.
  app_.window.sleep_scan_at = app_.clock.monotonic();
  advance(60s);
  sleep_idle_tabs(app_);
  EXPECT_TRUE(app_.window.views.contains(a));  // not more than a minute since the last pass
  advance(1ms);
  sleep_idle_tabs(app_);
  EXPECT_FALSE(app_.window.views.contains(a));
  app_.settings.sleeping_tabs = false;
  const std::uint64_t c = f_.open("https://c.example/", false);
  app_.window.tabs.update_tab(c, [&](core::tabs::Tab& t) { t.last_active = 0; });
  // Well over a minute, so the switched-off setting is what keeps c awake, not the wait between
  // passes.
  advance(120s);
  sleep_idle_tabs(app_);
  EXPECT_TRUE(app_.window.views.contains(c));
}

}  // namespace
}  // namespace talvo_browser::win::app
