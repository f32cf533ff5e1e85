/*
 * Checks how page processes are stopped and how tabs that crash or hang are handled, with fake
 * processes and views and a clock moved by hand. A test opens tabs with a renderer pid, puts live
 * processes in the fake table and lays down a measurement, then calls the action and reads the
 * terminated flag, the tab's state and the log. Stopping and the exit are two steps: a stop leaves
 * a mark on the tab, and on_process_failed, which the tests call in the engine's place, uses that
 * mark to tell a planned exit from a crash. Tabs must exist before the measurement, which names
 * them by their frame numbers.
 */
#include "win/tasks/actions.h"

#include <gtest/gtest.h>

#include "tasks/tasks_fixture.h"
#include "win/wiring/loop/content_messages.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::tasks {
namespace {

using namespace std::chrono_literals;
using testing::TasksTest;

struct Actions : TasksTest {
  std::vector<std::string> shell_scripts() { return shell().scripts_run(); }
};

// Two checks stand before a kill: the record of the last measurement must be a fresh page
// renderer, and the live process must still fit. They log different messages, which is how the
// test tells which one refused.
TEST_F(Actions, EndProcessRefusesAllButAFreshPageRenderer) {
  const std::uint64_t a = tab("https://a.vn/", 300, true);
  page_process(300, 5);
  page_process(301, 6);
  page_process(302, 7);
  f.processes.table[303] = {std::string(platform::kPageProcessImage), true};
  f.processes.table[303].type = "zygote";
  f.processes.table[303].parent = f.processes.self;
  // A renderer that holds the shell's frame draws the browser's own interface, so ending it would
  // take more than a page away.
  const std::uint32_t shell_frame = app.window.shell_view->frame_number();
  answer({{.pid = 300, .kind = "renderer", .frame_ids = {frame_of(a)}, .start_time = 5},
          {.pid = 301, .kind = "renderer", .frame_ids = {shell_frame}, .start_time = 6},
          {.pid = 302, .kind = "gpu", .start_time = 7},
          {.pid = 303, .kind = "renderer"}});
  // Each pid fails for its own reason: 0 and 999 have no record, the program's own row has the
  // kind "talvo", 301 holds the shell's frame and 302 is a gpu process.
  for (std::uint32_t pid : {0u, f.processes.self, 301u, 302u, 999u}) {
    log.clear();
    end_process(app, pid);
    EXPECT_EQ(messages(), (std::vector<std::string>{fmt::format(
                              "từ chối dừng tiến trình {}: không phải tiến trình trang đang chạy", pid)}))
        << pid;
  }
  // A zygote that a measurement took for a renderer is still refused by the live check.
  log.clear();
  end_process(app, 303);
  // The message of a failed kill, not of a refusal: the record alone let 303 through.
  EXPECT_EQ(messages(), (std::vector<std::string>{"không dừng được tiến trình trang 303"}));
  EXPECT_FALSE(f.processes.table[303].terminated);

  // The record of 300 has not changed, but a measurement 15 s old no longer counts as fresh, so a
  // page renderer is refused as well.
  f.clock.advance(15'000);
  log.clear();
  end_process(app, 300);
  EXPECT_EQ(messages(), (std::vector<std::string>{"từ chối dừng tiến trình 300: không phải tiến trình trang đang chạy"}));

  app.tasks.tab_renderers = {{a, 300}};
  // A new time is enough to make the old records count again; no new answer is laid down.
  app.tasks.last_process_info = f.clock.monotonic();
  log.clear();
  end_process(app, 300);
  EXPECT_TRUE(f.processes.table[300].terminated);
  EXPECT_EQ(messages(), (std::vector<std::string>{fmt::format("đã dừng tiến trình trang 300 (tab: [{}])", a)}));
  EXPECT_TRUE(app.tasks.stopped_tabs.contains(a));
  // The record goes with the process, without waiting for the next measurement.
  EXPECT_FALSE(std::ranges::any_of(app.tasks.processes, [](const ProcessRecord& r) { return r.pid == 300; }));
}

// A pid alone does not identify a process, since the system hands it out again. The measured start
// time, 40, is compared with the live one, 41, and the difference stops the kill although pid and
// image fit.
TEST_F(Actions, AKillIsRefusedWhenTheIdNamesAnotherProcessNow) {
  const std::uint64_t a = tab("https://a.vn/", 300, true);
  page_process(300, 41);  // the measured renderer started at 40 and has gone; 300 is reused
  answer({{.pid = 300, .kind = "renderer", .frame_ids = {frame_of(a)}, .start_time = 40}});
  app.tasks.tab_renderers = {{a, 300}};
  EXPECT_FALSE(end_page_process(app, 300, a, true));
  EXPECT_FALSE(f.processes.table[300].terminated);
  EXPECT_EQ(messages(), (std::vector<std::string>{"không dừng được tiến trình trang 300"}));
}

// One process can serve several tabs, so stopping b also ends a and c. The three are marked as
// planned stops, and the wish to reload belongs to b alone.
TEST_F(Actions, StoppingASharedRendererStopsEveryTabAndReloadsOnlyTheAskingOne) {
  const std::uint64_t a = tab("https://a.vn/", 300, true);
  const std::uint64_t b = tab("https://b.vn/", 300);
  const std::uint64_t c = tab("https://c.vn/", 300);
  page_process(300, 9);
  answer({{.pid = 300, .kind = "renderer", .frame_ids = {frame_of(a), frame_of(b), frame_of(c)}, .start_time = 9}});
  app.tasks.tab_renderers = {{a, 300}, {b, 300}, {c, 300}};
  stop_tab(app, b, true);
  EXPECT_TRUE(f.processes.table[300].terminated);
  EXPECT_EQ(messages(), (std::vector<std::string>{fmt::format("đã dừng tiến trình trang 300 (tab: [{}, {}, {}])", a, b, c)}));
  // The engine reports the exit for each tab.
  for (std::uint64_t id : {a, b, c}) on_process_failed(app, id);
  auto& view_b = fake_view(*app.window.views.at(b).web);
  EXPECT_TRUE(tab_of(b).loading);  // asked to reload
  EXPECT_EQ(view_b.reloads(), 1);
  // Tab a is the active one and would be reloaded after an unexpected exit; its mark prevents
  // that.
  for (std::uint64_t id : {a, c}) {
    EXPECT_TRUE(tab_of(id).crashed);
    EXPECT_FALSE(tab_of(id).loading) << "a planned stop without reload stays crashed, the active tab too";
  }
  // Each exit report uses up the tab's mark and its renderer entry. A mark left behind could make
  // a real crash soon after look planned.
  EXPECT_TRUE(app.tasks.stopped_tabs.empty());
  EXPECT_TRUE(app.tasks.tab_renderers.empty());
}

TEST_F(Actions, WithoutFreshDataAStopWaitsForTheAnswerOrTwoSeconds) {
  const std::uint64_t a = tab("https://a.vn/", 300, true);
  const std::uint64_t b = tab("https://b.vn/page", 301);
  (void)app.window.views.at(b).web->navigate("https://b.vn/moved");
  // A wake-up far later than the stop needs, so that the next check shows it being brought
  // forward.
  app.window.wake_at = f.clock.monotonic() + 10s;
  stop_tab(app, b, false);  // nothing measured yet: a measurement is asked for
  ASSERT_TRUE(app.tasks.pending_stops.contains(b));
  // The wake-up lies 100 ms past the two-second limit. The limit must be exceeded, not just
  // reached, so a tick at exactly 2 s would find the stop still waiting.
  EXPECT_EQ(app.window.wake_at, f.clock.monotonic() + 2100ms);
  f.clock.advance(2000);
  on_tick(app);
  EXPECT_TRUE(app.tasks.pending_stops.contains(b));  // 2.0 s is not more than 2 s
  f.clock.advance(100);
  on_tick(app);
  EXPECT_FALSE(app.tasks.pending_stops.contains(b));
  // The renderer is not known: the page is closed and the tab sleeps with its last address.
  EXPECT_FALSE(app.window.views.contains(b));
  // Tab b is in the background, so it stays asleep; an active tab would be woken again.
  EXPECT_TRUE(tab_of(b).sleeping);
  // The tab was opened with /page and the view moved on by itself, so the address must be taken
  // from the view before it is closed.
  EXPECT_EQ(tab_of(b).url, "https://b.vn/moved");
  EXPECT_EQ(messages().back(), fmt::format("dừng tab {}: không biết tiến trình, đóng khung trang", b));
  (void)a;
}

// With measuring off there is no answer to wait for, so the stop skips the pending state and
// closes the view directly.
TEST_F(Actions, MeasuringOffClosesThePageAtOnce) {
  const std::uint64_t a = tab("https://a.vn/", 300, true);
  app.settings.tab_memory = false;
  // The number tells the new view from the old one, as both belong to the same tab id.
  const std::uint64_t before = fake_view(*app.window.views.at(a).web).number();
  stop_tab(app, a, false);
  EXPECT_TRUE(app.tasks.pending_stops.empty());
  // The active tab is woken again: a new view loads it.
  EXPECT_EQ(app.window.tabs.active(), a);
  ASSERT_TRUE(app.window.views.contains(a));
  EXPECT_NE(fake_view(*app.window.views.at(a).web).number(), before);
  EXPECT_FALSE(tab_of(a).sleeping);
}

TEST_F(Actions, UnexpectedExitsReloadTheActiveTabUntilTheThirdInAMinute) {
  const std::uint64_t a = tab("https://a.vn/", 300, true);
  const std::uint64_t b = tab("https://b.vn/", 301);
  auto& view = fake_view(*app.window.views.at(a).web);
  // The exits fall at 0, 20 and 40 s. The first two reload the page; the one at 40 s is the third
  // within a minute, itself included, and does not.
  for (int i = 1; i <= 3; ++i) {
    on_process_failed(app, a);
    f.clock.advance(20'000);
  }
  EXPECT_EQ(view.reloads(), 2);
  EXPECT_EQ(messages().back(), fmt::format("tab {} hỏng 3 lần trong một phút: không tự tải lại nữa", a));
  // 80 s after the first: the first two are a minute old, two within the minute again.
  f.clock.advance(20'000);
  on_process_failed(app, a);
  // The exit at 20 s is exactly 60 s old here and no longer counts, which leaves those at 40 and
  // 80 s.
  EXPECT_EQ(view.reloads(), 3);
  // A background tab is never reloaded by itself.
  on_process_failed(app, b);
  EXPECT_EQ(fake_view(*app.window.views.at(b).web).reloads(), 0);
  EXPECT_TRUE(tab_of(b).crashed);
  // A planned stop reported after 30 s counts as unexpected.
  app.tasks.stopped_tabs[b] = StopMark{true, f.clock.monotonic()};
  f.clock.advance(30'000);
  on_process_failed(app, b);
  EXPECT_EQ(fake_view(*app.window.views.at(b).web).reloads(), 0);
  // Both exits of b are counted, 30 s apart. A mark exactly 30 s old is already too old to make
  // the second one planned.
  EXPECT_EQ(app.tasks.crash_times.at(b).size(), 2u);
}

TEST_F(Actions, AHangIsToldToTheShellOnlyForTheActiveTabOncePer90Seconds) {
  const std::uint64_t a = tab("https://a.vn/", 300, true);
  const std::uint64_t b = tab("https://b.vn/", 301);
  const std::string told = fmt::format(R"({{"id":{},"type":"tabHung"}})", a);
  // Counts over the shell's whole script history, so the expected numbers below are running
  // totals. The type may stand in the script with plain or escaped quotes.
  auto hung_messages = [&] {
    int n = 0;
    for (const auto& s : shell_scripts()) n += s.find(R"(\"type\":\"tabHung\")") != std::string::npos || s.find(R"("type":"tabHung")") != std::string::npos;
    return n;
  };
  on_unresponsive(app, b);
  EXPECT_TRUE(tab_of(b).unresponsive);
  EXPECT_EQ(hung_messages(), 0);
  on_unresponsive(app, a);
  EXPECT_EQ(hung_messages(), 1);
  EXPECT_EQ(messages(), (std::vector<std::string>{fmt::format("tab {} không phản hồi", b), fmt::format("tab {} không phản hồi", a)}));
  on_unresponsive(app, a);  // already hanging: nothing
  EXPECT_EQ(messages().size(), 2u);
  on_responsive(app, a);
  EXPECT_FALSE(tab_of(a).unresponsive);
  EXPECT_EQ(messages().back(), fmt::format("tab {} đã phản hồi trở lại", a));
  // The 90 s run from the last notice. Neither a recovery nor a hang that went untold restarts
  // them: 89.999 s is too early, 90 s is enough.
  f.clock.advance(89'999);
  on_unresponsive(app, a);
  EXPECT_EQ(hung_messages(), 1);
  on_responsive(app, a);
  f.clock.advance(1);
  on_unresponsive(app, a);
  EXPECT_EQ(hung_messages(), 2);
  // The page was asked to answer each time.
  EXPECT_EQ(fake_view(*app.window.views.at(a).web).pending_evaluations(), 3u);
  // Sleeping and crashed tabs do not hang.
  app.window.tabs.update_tab(b, [](core::tabs::Tab& t) {
    // Cleared first, or the silence below could come from the tab already hanging instead of from
    // its crash.
    t.unresponsive = false;
    t.crashed = true;
  });
  log.clear();
  on_unresponsive(app, b);
  EXPECT_TRUE(messages().empty());
  (void)told;
}

TEST_F(Actions, TheWatchdogsStopShowsTheTabsCrashedAndTellsTheirWindow) {
  const std::uint64_t a = tab("https://a.vn/", 300, true);
  const std::uint64_t b = tab("https://b.vn/", 300);
  const app::WindowId second = f.park_window();
  const std::uint64_t far = tab("https://far.vn/", 300, true, &app.windows[0]);
  app.tasks.tab_renderers = {{a, 300}, {b, 300}, {far, 300}};
  // No process 300 is in the fake table: the watchdog has already ended it, and this call deals
  // with what follows, the log line, the marks and the notices.
  watchdog_stopped_page(app, 300);
  EXPECT_EQ(messages(), (std::vector<std::string>{fmt::format(
                            "bộ canh chừng đã dừng tiến trình trang 300 (tab: [{}, {}, {}]) vì cửa sổ bị đứng", a, b, far)}));
  // Telling a parked window's shell must leave the current window in place.
  EXPECT_EQ(app.window.window_id, 0u);
  // The match relies on these two keys standing side by side in the message, in this order.
  const std::string stopped = R"("stoppedByTalvo":true,"type":"tabHung")";
  auto told = [&](platform::WebView& shell_view) {
    int n = 0;
    for (const auto& s : fake_view(shell_view).scripts_run()) n += s.find(stopped) != std::string::npos;
    return n;
  };
  EXPECT_EQ(told(*app.window.shell_view), 1);      // a, the active tab; b is not told
  EXPECT_EQ(told(*app.windows[0].shell_view), 1);  // far, in its own window
  EXPECT_TRUE(app.tasks.hung_notices.contains(a) && app.tasks.hung_notices.contains(far));
  // The exits that follow are planned stops without reload.
  for (std::uint64_t id : {a, b}) on_process_failed(app, id);
  EXPECT_EQ(fake_view(*app.window.views.at(a).web).reloads(), 0);
  EXPECT_TRUE(tab_of(a).crashed && tab_of(b).crashed);
  (void)second;
}

TEST_F(Actions, AnyMessageOfThePageEndsItsHang) {
  const std::uint64_t a = tab("https://a.vn/", 300, true);
  on_unresponsive(app, a);
  // The message itself has nothing to do with hanging; that the page could send one shows that it
  // runs.
  app::handle_content_message(app, a, "https://a.vn/", R"({"t":"dismiss"})");
  EXPECT_FALSE(tab_of(a).unresponsive);
}

TEST_F(Actions, ForgettingATabDropsItEverywhere) {
  const std::uint64_t a = tab("https://a.vn/", 300, true);
  // Five separate maps are keyed by the tab's id, and forget_tab has to clear each of them, or an
  // entry outlives its tab.
  auto& t = app.tasks;
  t.tab_renderers[a] = 300;
  t.stopped_tabs[a] = {};
  t.pending_stops[a] = {};
  t.crash_times[a] = {f.clock.monotonic()};
  t.hung_notices[a] = f.clock.monotonic();
  forget_tab(app, a);
  EXPECT_TRUE(t.tab_renderers.empty() && t.stopped_tabs.empty() && t.pending_stops.empty() && t.crash_times.empty() &&
              t.hung_notices.empty());
}

}  // namespace
}  // namespace talvo_browser::win::tasks
