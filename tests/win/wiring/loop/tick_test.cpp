/*
 * Drives the main-loop tick with a hand-moved clock and checks what it leaves behind: pushes to
 * the shells, the next wake-up, the run state, counters and saved files. A test changes AppState,
 * moves the clock with step(), which then runs one tick, and reads the result from the state, the
 * fake web view or the temp folder. Setting wake_at to {} makes the current window due, so later
 * parts of a test do not depend on the wake-up an earlier tick chose. Worker jobs stay queued in
 * the fixture's threads until a test runs them. The last two tests call request_time_report
 * directly, without the fixture.
 */
#include "win/wiring/loop/tick.h"

#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <vector>

#include "tabs_fixture.h"
#include "core/history/operations.h"
#include "core/paths/paths.h"
#include "core/paths/store.h"
#include "core/runstate.h"
#include "core/settings/store.h"
#include "test_support.h"
#include "win/app/tabs/history_record.h"
#include "win/content/request_filter.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Tick : ::testing::Test, testing::TabsFixture {
  talvo_browser::testing::TempDir data;

  // Every file the tick writes lands in this test's own temp folder, so the checks for existing
  // files start from an empty one.
  Tick() { state.data_dir = data.path(); }

  Instant now() const { return clock.monotonic(); }
  // The clock moves first and the tick runs second, so the tick sees a time exactly ms later than
  // the previous one. That makes boundary checks exact: step(10'000) followed by step(1) tests
  // 10,000 and then 10,001 ms.
  void step(std::int64_t ms) {
    clock.advance(ms);
    tick(state);
  }
  // Looks the window up by id on each call. The tests call it again after every tick instead of
  // keeping a reference into state.windows across one.
  BrowserWindow& parked(WindowId id) {
    for (BrowserWindow& w : state.windows) {
      if (w.window_id == id) return w;
    }
    throw std::runtime_error("not parked");
  }
  // Each push carries the whole state or, once the shell holds one, a delta.
  static std::size_t pushes(const BrowserWindow& w) {
    std::size_t n = 0;
    for (const std::string& s : fake(*w.shell_view).scripts_run()) {
      // The condition is a bool, so a script adds 1 at most, and scripts of other types add
      // nothing. Tests compare differences of this count, not its absolute value.
      n += s.find("\"type\":\"state\"") != std::string::npos || s.find("\"type\":\"stateDelta\"") != std::string::npos;
    }
    return n;
  }
};

TEST_F(Tick, WindowNotDueStillPushesAndTheCurrentWindowStaysCurrent) {
  const WindowId other = park_window();
  BrowserWindow& w = parked(other);
  w.shell_ready = true;
  w.ui_dirty = false;
  state.window.ui_dirty = false;
  // This tick settles whatever the new window still owes, so the count and wake-up read next are a
  // stable baseline.
  step(1);
  const std::size_t before = pushes(parked(other));
  const Instant wake = parked(other).wake_at;
  // A change in one window reaches every shell, also one whose wake-up lies ahead.
  state.settings.compact = !state.settings.compact;
  state.window.ui_dirty = true;
  step(1);
  // The tick also serves parked windows, and afterwards state.window must still be window 0, or
  // later code would act on the wrong one.
  EXPECT_EQ(state.window.window_id, 0u);
  EXPECT_EQ(pushes(parked(other)), before + 1);
  // The push must not move the parked window's own wake-up, which lies ahead and belongs to its
  // other timers.
  EXPECT_EQ(parked(other).wake_at, wake);
  EXPECT_FALSE(parked(other).ui_dirty);

  // A shell that has not said it is ready keeps the mark until it does.
  parked(other).shell_ready = false;
  state.settings.compact = !state.settings.compact;
  state.window.ui_dirty = true;
  step(1);
  EXPECT_TRUE(parked(other).ui_dirty);
  parked(other).shell_ready = true;
  // Nothing sets ui_dirty again here: the mark kept from the previous tick alone causes this push.
  // The total of before + 2 also proves that the tick with the shell not ready pushed nothing.
  step(16);  // a frame after its last push
  EXPECT_FALSE(parked(other).ui_dirty);
  EXPECT_EQ(pushes(parked(other)), before + 2);
}

TEST_F(Tick, NextWakeUp) {
  struct Case {
    const char* name;
    void (*set)(AppState&, Instant);
    std::chrono::milliseconds wake;
  };
  // The nearest deadline wins. Pending work five seconds off still wakes the loop after 120 ms,
  // since it is polled, while a popup due in 30 ms or a risk ending in 70 ms sets the exact time.
  // With nothing to do the wait is 500 ms. In the last case 30 ms beats the 400 ms of the download
  // poll.
  const Case cases[] = {
      {"idle", [](AppState&, Instant) {}, 500ms},
      {"capture pending", [](AppState& a, Instant n) { a.window.pending_captures[1] = n + 5s; }, 120ms},
      {"hide pending", [](AppState& a, Instant n) { a.window.pending_hides[1] = n + 5s; }, 120ms},
      {"overview loading", [](AppState& a, Instant n) { a.window.overview_ready_at = n + 5s; }, 120ms},
      {"foreground poll armed", [](AppState& a, Instant n) { a.window.foreground_check_at = n + 5s; }, 120ms},
      {"popup fading out", [](AppState& a, Instant n) { a.window.popup_hide_at = n + 30ms; }, 30ms},
      {"risk clears soon", [](AppState& a, Instant n) { a.risk_until = n + 70ms; }, 70ms},
      {"downloading",
       [](AppState& a, Instant n) {
         a.downloads.add(1, "https://d.example/f", "/tmp/f", 10, 1);
         a.downloads_polled_at = n;
       },
       400ms},
      {"popup before the download poll",
       [](AppState& a, Instant n) {
         a.downloads.add(1, "https://d.example/f", "/tmp/f", 10, 1);
         a.downloads_polled_at = n;
         a.window.popup_hide_at = n + 30ms;
       },
       30ms},
  };
  for (const Case& c : cases) {
    // All cases share one state, so each source of a wake-up is cleared first; one left over could
    // win the minimum and hide the case under test.
    state.window.pending_captures.clear();
    state.window.pending_hides.clear();
    state.window.overview_ready_at.reset();
    state.window.foreground_check_at.reset();
    state.window.popup_hide_at.reset();
    state.risk_until.reset();
    state.downloads = {};
    clock.advance(1000);
    c.set(state, now());
    // Makes the window due at this very instant, so the tick works out a new wake-up instead of
    // keeping the old one.
    state.window.wake_at = now();
    tick(state);
    EXPECT_EQ(state.window.wake_at - now(), c.wake) << c.name;
  }
}

TEST_F(Tick, RiskAndUncleanCounterInTheRunState) {
  const fs::path file = core::runstate::path(data.path());
  core::runstate::save(file, {.running = true, .risk = "tab", .unclean = 3});
  state.risk = "tab";
  state.risk_until = now() + 2500ms;
  // At 2000 ms of 2500 the risk still stands, in the file too. The next step lands exactly on 2500
  // ms, which already counts as over, and both the state and the file are emptied.
  step(2000);
  EXPECT_EQ(core::runstate::load(file).risk, "tab");
  step(500);
  EXPECT_FALSE(state.risk_until);
  EXPECT_EQ(state.risk, "");
  EXPECT_EQ(core::runstate::load(file).risk, "");

  // The unclean counter is reset after more than a minute, once.
  state.window.wake_at = {};
  // The steps so far add up to 2500 ms, so this brings the total to 59,000 ms, just short of the
  // minute. The 2000 ms after it make 61,000.
  clock.advance(59'000 - 2500);
  tick(state);
  EXPECT_EQ(core::runstate::load(file).unclean, 3u);
  state.window.wake_at = {};
  clock.advance(2000);
  tick(state);
  EXPECT_EQ(core::runstate::load(file).unclean, 0u);
  // Writes a new count behind the tick's back. A second reset would turn this 1 into 0 a second
  // later, so finding it intact shows that the reset does not repeat.
  core::runstate::save(file, {.running = true, .unclean = 1});
  state.window.wake_at = {};
  step(1000);
  EXPECT_EQ(core::runstate::load(file).unclean, 1u);
}

TEST_F(Tick, UpdateCheckGate) {
  struct Case {
    const char* name;
    bool done;
    std::int64_t last_check_ago_ms;
    std::int64_t after_ms;
    bool starts;
  };
  const Case cases[] = {
      {"before 10 s", false, 60'000, 9'000, false},
      {"first check ignores the stored time", false, 60'000, 10'000, true},
      {"after a check: under six hours", true, 21'599'000, 10'000, false},
      {"after a check: six hours", true, 21'600'000, 10'000, true},
  };
  for (const Case& c : cases) {
    state.update_running = false;
    state.update_done = c.done;
    state.update_not_before = now() + 10s;
    // Adding after_ms cancels the step below, so the stored check is exactly last_check_ago_ms old
    // when the tick runs. With 21,600,000 that is six hours to the millisecond, and 21,599,000 is
    // one second less.
    state.settings.last_update_check = static_cast<std::uint64_t>(clock.now_ms() - c.last_check_ago_ms + c.after_ms);
    state.window.wake_at = {};
    step(c.after_ms);
    EXPECT_EQ(state.update_running, c.starts) << c.name;
    // The started job is never run, so nothing clears update_running; the loop does that itself
    // and drops the queued job here.
    threads.started.clear();
  }
}

TEST_F(Tick, BlockingCounters) {
  const std::uint64_t tab = open("https://a.example/");
  content::ContentViewState& page = *state.window.views.at(tab).state;
  struct Case {
    const char* name;
    std::uint32_t blocked, cookies;
    std::uint64_t upgrades;
    std::int64_t advance_ms;
    std::uint64_t total, today, total_cookies, today_cookies, total_upgrades;
  };
  // Each case goes on from the one before it.
  const Case cases[] = {
      {"first counts", 50, 4, 1, 10, 50, 50, 4, 4, 1},
      {"a new page starts again", 3, 4, 0, 10, 53, 53, 4, 4, 1},
      {"midnight resets today first", 5, 6, 2, core::paths::kMsPerDay, 55, 2, 6, 2, 3},
  };
  for (const Case& c : cases) {
    page.blocked = c.blocked;
    page.cookies_blocked = c.cookies;
    state.content->https_upgrades = c.upgrades;
    state.content->counters_changed = true;
    step(c.advance_ms);
    EXPECT_EQ(state.stats.total_blocked, c.total) << c.name;
    EXPECT_EQ(state.stats.today_blocked, c.today) << c.name;
    EXPECT_EQ(state.stats.total_cookies_blocked, c.total_cookies) << c.name;
    EXPECT_EQ(state.stats.today_cookies_blocked, c.today_cookies) << c.name;
    EXPECT_EQ(state.stats.total_https_upgrades, c.total_upgrades) << c.name;
    EXPECT_EQ(state.content->https_upgrades, 0u) << c.name;
    EXPECT_FALSE(state.content->counters_changed) << c.name;
  }
  // Counters that stand still log no change, which would make the next push compare the tab.
  const core::tabs::ChangeMark mark = state.window.tabs.change_mark();
  // The flag says that counters changed although the page's numbers did not, so the tick has to
  // compare the values before it marks the tab.
  state.content->counters_changed = true;
  step(10);
  const auto since = state.window.tabs.changes_since(mark);
  ASSERT_TRUE(since);
  EXPECT_TRUE(since->tabs.empty());
}

TEST_F(Tick, CounterPushAtMostOnceASecond) {
  const std::uint64_t tab = open("https://a.example/");
  content::ContentViewState& page = *state.window.views.at(tab).state;
  step(1);
  const std::size_t start = pushes(state.window);
  struct Step {
    std::int64_t advance_ms;
    std::size_t pushes;
  };
  // The expected pushes are totals since start: none at 10 and 310 ms, one at 1010 ms.
  const Step steps[] = {{10, 0}, {300, 0}, {700, 1}};
  for (const Step& s : steps) {
    ++page.blocked;
    state.content->counters_changed = true;
    step(s.advance_ms);
    EXPECT_EQ(pushes(state.window) - start, s.pushes) << s.advance_ms;
  }
  // The push that had to wait asked for a wake-up at its time.
  ++page.blocked;
  state.content->counters_changed = true;
  step(10);
  // Ten milliseconds after the last push, 990 remain of the second. A later wake-up would leave
  // the new count unseen for longer than that.
  EXPECT_LE(state.window.wake_at, now() + 990ms);
}

TEST_F(Tick, SavePassEveryTenSecondsRetriesAFailedWrite) {
  open("https://a.example/");
  state.session_dirty = true;
  state.settings_dirty = true;
  // Exactly ten seconds is not enough; the pass runs one millisecond later.
  step(10'000);
  EXPECT_FALSE(fs::exists(data / "stats.json"));
  state.window.wake_at = {};
  step(1);
  EXPECT_TRUE(fs::exists(data / "stats.json"));
  EXPECT_TRUE(fs::exists(data / "session.json"));
  EXPECT_TRUE(fs::exists(data / "settings.json"));
  EXPECT_FALSE(state.session_dirty || state.settings_dirty);

  // stats.json is written on every pass, changed or not.
  fs::remove(data / "stats.json");
  state.window.wake_at = {};
  step(10'001);
  EXPECT_TRUE(fs::exists(data / "stats.json"));

  // A data folder that cannot be written: both marks stay for the next pass.
  talvo_browser::testing::write_file(data / "blocker", "x");
  state.data_dir = data / "blocker" / "data";
  state.session_dirty = true;
  state.settings_dirty = true;
  state.window.wake_at = {};
  step(10'001);
  EXPECT_TRUE(state.session_dirty);
  EXPECT_TRUE(state.settings_dirty);
}

TEST_F(Tick, VisitsReachTheHistoryFileEveryTwentySeconds) {
  record_history_visit(state, "default", "https://a.example/", "Trang A");
  record_history_title(state, "default", "https://a.example/", "Trang A mới");
  const fs::path file = core::paths::profile_dir(data.path(), "default") / "history.talvo";
  // As with the save pass, the interval has to be exceeded: nothing at 20,000 ms, a job at 20,001.
  step(20'000);
  EXPECT_FALSE(fs::exists(file));
  state.window.wake_at = {};
  step(1);
  EXPECT_FALSE(fs::exists(file)) << "written on a worker, not in the tick";
  EXPECT_THAT(threads.names(), ::testing::Contains("talvo-history"));
  threads.run_named("talvo-history");
  EXPECT_TRUE(fs::exists(file));
  auto rows = core::history::first_page(state.history.at("default"));
  ASSERT_TRUE(rows);
  // The title call changes the row of the visit before it: one row, the new title, and still one
  // visit.
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].title, "Trang A mới");
  EXPECT_EQ((*rows)[0].visit_count, 1);
  EXPECT_FALSE(state.history.at("default").dirty);
}

TEST(RequestTimeReport, AfterFiveSecondsWhenTheFilterTookATenth) {
  struct Case {
    std::uint32_t requests;
    std::uint64_t total_us;
    std::int64_t opened_ms;
    std::optional<std::string> text;
  };
  // The share is compared in microseconds: over 6000 ms a tenth is 600,000, so 600,999 warns and
  // 599,999 does not. The text cuts 600,999 down to 600 ms and shows 5050 ms as 5.0 seconds.
  const Case cases[] = {
      {120, 600'999, 6000, "xét 120 yêu cầu mạng của các trang chiếm 600 ms trong 6.0 giây"},
      {7, 599'999, 6000, std::nullopt},
      {3, 1'234'000, 5050, "xét 3 yêu cầu mạng của các trang chiếm 1234 ms trong 5.0 giây"},
      {42, 600'000, 4999, std::nullopt},  // not yet: the window stays open
      {1, 900'000, 5000, "xét 1 yêu cầu mạng của các trang chiếm 900 ms trong 5.0 giây"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened_ms);
    core::ManualClock clock;
    content::RequestTimeWindow w{c.total_us, c.requests, clock.monotonic()};
    clock.advance(c.opened_ms);
    EXPECT_EQ(request_time_report(w, clock), c.text);
    EXPECT_EQ(w.opened.has_value(), c.opened_ms < 5000);  // closed from 5 s on, warning or not
  }
}

TEST(RequestTimeReport, TheFilterOpensTheWindowAndTheReportClosesIt) {
  core::ManualClock clock;
  // The window is reached through a free function and outlives the test, so it is emptied before
  // use.
  content::RequestTimeWindow& w = content::request_time_window();
  w = {};
  w.add(900'000, clock.monotonic());
  clock.advance(4999);
  EXPECT_EQ(request_time_report(w, clock), std::nullopt);
  EXPECT_TRUE(w.opened);
  // At exactly 5000 ms the report appears and the window is emptied, so the next request starts a
  // new measurement.
  clock.advance(1);
  EXPECT_EQ(request_time_report(w, clock), "xét 1 yêu cầu mạng của các trang chiếm 900 ms trong 5.0 giây");
  EXPECT_FALSE(w.opened);
  EXPECT_EQ(w.requests, 0u);
}

}  // namespace
}  // namespace talvo_browser::win::app
