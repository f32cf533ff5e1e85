/*
 * Checks how update reports are turned into JSON and how they change the application state. The
 * first three tests call pure functions: the report, news and history writers, and the progress
 * step. The fixture tests push reports one after another through send_update_status into one
 * AppState and read back the stored report, the running flag, the failure count, the retry time
 * and the restart program. Order matters in them, because what a report does depends on the phase
 * already stored. The last two tests look at the way out: redraw flags for the shells and one
 * script for each internal page.
 */
#include "win/app/workers/update_status.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "app_state_fixture.h"
#include "core/ipc/scripts.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;
using core::json::Value;

// Fields not passed keep their defaults, so a report built here has empty notes and message and
// zero byte counts.
UpdateStatus report(UpdatePhase phase, std::string version = "", std::uint64_t checked_at = 0) {
  UpdateStatus s;
  s.phase = phase;
  s.version = std::move(version);
  s.checked_at = checked_at;
  return s;
}

struct UpdateStatusTest : ::testing::Test {
  testing::AppStateFixture f;
  AppState& app = f.state;

  // Both arguments are moved on, but s arrives by value, so a test can send the same named report
  // again after changing one field.
  void send(UpdateStatus s, std::optional<std::string> restart = std::nullopt) {
    send_update_status(app, std::move(s), std::move(restart));
  }
};

TEST(UpdateStatusJson, WritesEveryKeyInByteOrder) {
  UpdateStatus s;
  s.phase = UpdatePhase::Downloading;
  s.version = "0.2.0";
  s.notes = "<b>\"mới\"</b>";
  s.received = 5;
  // The largest 64-bit value shows that the number is written as an unsigned integer. Through a
  // double it would round up to 18446744073709551616.
  s.total = std::numeric_limits<std::uint64_t>::max();
  s.message = "m";
  s.checked_at = 1700000000000;
  // Keys are sorted by bytes, so checkedAt comes before current (h before u) and manual before
  // message (a before e). In the notes only the quotes are escaped; the angle brackets and the
  // Vietnamese letters go out unchanged.
  EXPECT_EQ(update_status_json(s).dump(),
            R"({"checkedAt":1700000000000,"current":"0.1.29","manual":false,"message":"m",)"
            R"("notes":"<b>\"mới\"</b>","phase":"downloading","received":5,"total":18446744073709551615,)"
            R"("version":"0.2.0"})");
  // An untouched report still writes all nine keys, with zeros and empty strings, so a reader need
  // not handle missing ones.
  EXPECT_EQ(update_status_json(UpdateStatus{}).dump(),
            R"({"checkedAt":0,"current":"0.1.29","manual":false,"message":"","notes":"","phase":"idle",)"
            R"("received":0,"total":0,"version":""})");

  const std::pair<UpdatePhase, const char*> words[] = {
      {UpdatePhase::Idle, "idle"},   {UpdatePhase::Checking, "checking"}, {UpdatePhase::Available, "available"},
      {UpdatePhase::Downloading, "downloading"}, {UpdatePhase::Ready, "ready"}, {UpdatePhase::UpToDate, "upToDate"},
      {UpdatePhase::Error, "error"}, {UpdatePhase::Unsupported, "unsupported"}};
  for (const auto& [phase, word] : words) EXPECT_EQ(update_phase_word(phase), word);
}

TEST(RecordJson, NewsAndHistoryRowsInByteOrder) {
  // The negative time must keep its sign, and the closing script tag must pass through as it is:
  // the JSON writer does no HTML escaping.
  const NewsItem item{"Tiêu đề", "https://n.example/a", "https://n.example/a.jpg", "Dân trí", -5, "</script>"};
  EXPECT_EQ(news_item_json(item).dump(),
            R"({"image":"https://n.example/a.jpg","link":"https://n.example/a","published":-5,)"
            R"("source":"Dân trí","summary":"</script>","title":"Tiêu đề"})");
  const std::vector<NewsItem> two{item, NewsItem{"B", "https://b/", "", "s", 0, ""}};
  const Value list = news_items_json(two);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]["title"], "B");
  EXPECT_EQ(news_items_json({}).dump(), "[]");

  const core::history::HistoryItem row{"https://h.example/", "Trang", 3, 1700000000000};
  EXPECT_EQ(history_item_json(row).dump(),
            R"({"lastVisit":1700000000000,"title":"Trang","url":"https://h.example/","visitCount":3})");
  // The same row twice gives two entries; the list writer does not merge by address.
  EXPECT_EQ(history_items_json(std::vector{row, row}).size(), 2u);
}

TEST(UpdateProgress, StepsOfFourPercent) {
  struct Case {
    std::uint64_t received, total, step;
  };
  // The expected steps equal received * 25 / total, rounded down, with the product capped at the
  // 64-bit maximum. 3999 * 25 / 100000 gives 0 and 4000 gives 1. A total of 0 gives 0 instead of
  // dividing. For maximum over maximum the capped product gives 1, where a wrapped one would give
  // 0.
  const Case cases[] = {
      {0, 100000, 0},    {3999, 100000, 0}, {4000, 100000, 1}, {100000, 100000, 25}, {5, 0, 0},
      {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max(), 1},
      {std::numeric_limits<std::uint64_t>::max() / 2, 1, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const Case& c : cases) EXPECT_EQ(update_progress_step(c.received, c.total), c.step) << c.received << "/" << c.total;
}

TEST_F(UpdateStatusTest, AnOfferedUpdateOutlivesABackgroundCheckThatFails) {
  // The flag is set by hand here, as no check is really started. A Checking report leaves it on,
  // and the Available report that ends the run clears it.
  app.update_running = true;
  send(report(UpdatePhase::Checking));
  EXPECT_TRUE(app.update_running);
  send(report(UpdatePhase::Available, "0.2.0", 100));
  EXPECT_FALSE(app.update_running);
  EXPECT_TRUE(app.update_done);
  // The stored time comes from the fixture's clock and not from the report, whose checked_at is
  // 100.
  EXPECT_EQ(app.settings.last_update_check, 1700000000000u);
  EXPECT_TRUE(app.settings_dirty);

  app.update_running = true;
  // With 0.2.0 already on offer, neither Checking nor Error may replace it, or the user would lose
  // the offer to a check they never saw. The failure still counts and still sets the retry time.
  send(report(UpdatePhase::Checking, "", 50));
  EXPECT_TRUE(app.update_running);
  EXPECT_EQ(app.update.phase, UpdatePhase::Available);
  send(report(UpdatePhase::Error, "", 300));
  EXPECT_FALSE(app.update_running);
  EXPECT_EQ(app.update.phase, UpdatePhase::Available);
  EXPECT_EQ(app.update.version, "0.2.0");
  EXPECT_EQ(app.update.checked_at, 300u);  // the later check time moves forward
  EXPECT_EQ(app.update_failures, 1u);
  EXPECT_EQ(app.update_not_before, f.clock.monotonic() + 120s);
}

TEST_F(UpdateStatusTest, RetryDelaysGrowWithFailuresInARow) {
  // One, two and three failures in a row wait 120, 600 and 3600 seconds, and the fourth stays at
  // 3600. The clock does not move in the loop, so each delay is measured from the same moment.
  const std::chrono::seconds delays[] = {120s, 600s, 3600s, 3600s};
  for (std::chrono::seconds delay : delays) {
    send(report(UpdatePhase::Error));
    EXPECT_EQ(app.update_not_before, f.clock.monotonic() + delay);
    // Nothing was on offer before, so here the error itself becomes the visible phase.
    EXPECT_EQ(app.update.phase, UpdatePhase::Error);
  }
  // A check that succeeds sets the count back to 0, so the next failure starts again at 120
  // seconds.
  send(report(UpdatePhase::UpToDate));
  EXPECT_EQ(app.update_failures, 0u);
  send(report(UpdatePhase::Error));
  EXPECT_EQ(app.update_not_before, f.clock.monotonic() + 120s);
  // Idle ends a run and counts nothing.
  app.update_running = true;
  send(report(UpdatePhase::Idle));
  EXPECT_FALSE(app.update_running);
  EXPECT_EQ(app.update_failures, 1u);
}

TEST_F(UpdateStatusTest, AnInstalledUpdateGivesWayOnlyToANewDownload) {
  // The restart program travels beside the report and is stored with the Ready phase.
  send(report(UpdatePhase::Ready, "0.2.0"), "/opt/talvo/Talvo Browser.exe");
  EXPECT_EQ(app.restart_program, "/opt/talvo/Talvo Browser.exe");
  // These reports carry a newer version and no restart program. Neither may overwrite the
  // installed 0.2.0 or the path needed to restart into it.
  for (UpdatePhase p : {UpdatePhase::Available, UpdatePhase::Checking, UpdatePhase::Error, UpdatePhase::UpToDate,
                        UpdatePhase::Unsupported, UpdatePhase::Idle}) {
    send(report(p, "0.3.0"));
    EXPECT_EQ(app.update.phase, UpdatePhase::Ready);
    EXPECT_EQ(app.update.version, "0.2.0");
  }
  EXPECT_EQ(app.restart_program, "/opt/talvo/Talvo Browser.exe");
  send(report(UpdatePhase::Downloading, "0.3.0"));
  EXPECT_EQ(app.update.phase, UpdatePhase::Downloading);
  EXPECT_EQ(app.update.version, "0.3.0");
}

TEST_F(UpdateStatusTest, TheShellsArePushedOnlyForVisibleChanges) {
  // After this call app.windows[0] exists beside app.window, so the test can tell whether both are
  // marked for redraw.
  f.park_window();
  UpdateStatus s = report(UpdatePhase::Downloading, "0.2.0");
  s.total = 100000;
  // The first send sets phase, version and total, so that in the loop only the received count
  // changes.
  send(s);
  struct Step {
    std::uint64_t received;
    bool dirty;
  };
  // With a total of 100000 a step is 4000 bytes. 3999 is still step 0, 4000 enters step 1, and
  // 7999 is still step 1, so only the third report may cause a redraw.
  for (const Step& step : {Step{0, false}, Step{3999, false}, Step{4000, true}, Step{7999, false}}) {
    app.window.ui_dirty = app.windows[0].ui_dirty = false;
    s.received = step.received;
    send(s);
    EXPECT_EQ(app.window.ui_dirty, step.dirty) << step.received;
    EXPECT_EQ(app.windows[0].ui_dirty, step.dirty) << step.received;
  }
  app.window.ui_dirty = false;
  // The byte count stays at 7999, so the redraw can only come from the new version.
  s.version = "0.2.1";
  send(s);
  EXPECT_TRUE(app.window.ui_dirty);
}

TEST_F(UpdateStatusTest, InternalPagesOfEveryWindowGetEachReport) {
  // The first four are internal: the exact host followed by nothing, a path, a query or a
  // fragment. The next two only begin with the same text and belong to other hosts, so a plain
  // prefix test would wrongly let them in.
  const char* const urls[] = {"https://talvo.localhost", "https://talvo.localhost/settings",
                              "https://talvo.localhost?x", "https://talvo.localhost#y",
                              "https://talvo.localhostx/", "https://talvo.localhost.evil.example/",
                              "https://a.example/"};
  auto add = [&](BrowserWindow& w, const char* url) {
    const std::uint64_t tab = w.tabs.open("default", false, url, std::nullopt, false);
    // The window's view map owns the view; the returned pointer is borrowed and used only to read
    // the scripts it ran.
    w.views[tab] = content::ContentView{tab, app.environment->create_view(*w.main_window, {.url = url}).value()};
    return dynamic_cast<platform::fake::FakeWebView*>(w.views[tab].web.get());
  };
  std::vector<platform::fake::FakeWebView*> views;
  for (const char* url : urls) views.push_back(add(app.window, url));
  f.park_window();
  platform::fake::FakeWebView* far = add(app.windows[0], "https://talvo.localhost/about");

  // Changed so that the expected message shows the autoUpdate value is read from the settings and
  // sent next to the report.
  app.settings.auto_update = false;
  send(report(UpdatePhase::UpToDate, "0.1.29", 9));
  const std::string expected = core::ipc::page_call_script<core::ipc::PageFunction::Receive>(core::json::parse(
      R"({"autoUpdate":false,"type":"update","update":{"checkedAt":9,"current":"0.1.29","manual":false,)"
      R"("message":"","notes":"","phase":"upToDate","received":0,"total":0,"version":"0.1.29"}})").value());
  for (std::size_t i = 0; i < views.size(); ++i) {
    const bool internal = i < 4;
    // Comparing the whole list also catches a report sent twice to the same page.
    EXPECT_EQ(views[i]->scripts_run(), internal ? std::vector<std::string>{expected} : std::vector<std::string>{})
        << urls[i];
  }
  EXPECT_EQ(far->scripts_run(), std::vector<std::string>{expected});
  // The shell gets no script for a report; it learns of the change through the redraw flag.
  auto* shell = dynamic_cast<platform::fake::FakeWebView*>(app.window.shell_view.get());
  EXPECT_TRUE(shell->scripts_run().empty());
}

}  // namespace
}  // namespace talvo_browser::win::app
