/*
 * Drives the tab operations of a browser window (open, activate, navigate, close) on a fixture's
 * AppState, then reads back what they left behind. Results are checked in the tab strip, the view
 * table, the log, the recorded platform calls and a fake process table. Tests put tabs into states
 * such as hung, crashed or sleeping by editing them through update_tab, and move time by advancing
 * the fixture's clock. Tab ids count up from 1 in a fixture, so some expected texts hold literal
 * ids and depend on the order of opening. Table tests whose cases must not affect one another
 * build a new fixture in the loop.
 */
#include "win/app/tabs/tabs.h"

#include <gtest/gtest.h>

#include "core/omnibox.h"
#include "tabs_fixture.h"
#include "test_support.h"
#include "win/app/tabs/tab_timers.h"
#include "win/app/tabs/thumbnails.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::app {
namespace {

using talvo_browser::testing::LogCapture;
using talvo_browser::testing::LogLine;

using namespace std::chrono_literals;

const std::string kNewTab = core::omnibox::internal_page_url("newtab");

class TabsTest : public ::testing::Test {
 protected:
  // f_ must stay above app_: members are initialised in declaration order, and app_ is a reference
  // into f_.
  testing::TabsFixture f_;
  AppState& app_ = f_.state;
};

// The cases share one window and build on each other. Tab 2 opens in the background, so the line
// for tab 3 still gives tab 1 as the one viewed before.
TEST_F(TabsTest, OpeningLogsTheKindTheOpenerAndTheTabViewedBefore) {
  struct Case {
    std::optional<std::string> address;
    bool activate;
    std::string line;
  };
  const std::vector<Case> cases{
      {std::nullopt, true, "mở tab 1 (tab mới) kích hoạt=true mở từ=None đang xem=None"},
      {"https://talvo.localhost/settings", false, "mở tab 2 (trang nội bộ) kích hoạt=false mở từ=Some(1) đang xem=Some(1)"},
      {"https://a.example/", true, "mở tab 3 (trang web) kích hoạt=true mở từ=Some(1) đang xem=Some(1)"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // The first case opens tab 1 itself, so there is no tab yet to name as its opener.
    const std::optional<std::uint64_t> opener = c.address ? std::optional<std::uint64_t>(1) : std::nullopt;
    auto id = open_tab(app_, c.address, std::nullopt, false, opener, c.activate);
    ASSERT_TRUE(id);
    // Opening may log other things too, so the lines are filtered by prefix. Comparing the whole
    // list also catches a line logged twice.
    std::vector<std::string> infos;
    for (const LogLine& l : log.lines()) {
      if (l.message.starts_with("mở tab")) infos.push_back(l.message);
    }
    EXPECT_EQ(infos, std::vector<std::string>{c.line});
    EXPECT_TRUE(app_.window.views.contains(*id)) << c.line;
  }
  EXPECT_EQ(app_.window.tabs.active(), 3u);
  // Left for tab 3: its last picture is taken first, then the view goes.
  EXPECT_TRUE(app_.window.pending_hides.contains(1));
  EXPECT_TRUE(app_.window.views.at(3).visible);
  EXPECT_FALSE(app_.window.views.at(2).visible);  // opened in the background
}

// Each stage takes away the source that the stage before relied on, so the next fallback has to
// answer. The stages therefore cannot be reordered.
TEST_F(TabsTest, TheProfileFallsBackThroughOpenerActiveTabFirstProfileAndDefault) {
  app_.profiles.profiles.push_back({"p1", "Công việc", "#000000", 1});
  const std::uint64_t work = *open_tab(app_, "https://w.example/", "p1", false, std::nullopt, true);
  EXPECT_EQ(app_.window.tabs.find(work)->profile, "p1");
  // An unknown profile: the opener's; without opener the active tab's.
  const std::uint64_t a = *open_tab(app_, "https://a.example/", "gone", false, work, false);
  EXPECT_EQ(app_.window.tabs.find(a)->profile, "p1");
  open_tab(app_, "https://b.example/", std::nullopt, false, std::nullopt, true);  // active is p1
  EXPECT_EQ(app_.window.tabs.find(*app_.window.tabs.active())->profile, "p1");
  // No tab left to lean on: the first profile, then "default".
  AppState& s = app_;
  while (!s.window.tabs.tabs().empty()) (void)s.window.tabs.close(s.window.tabs.tabs().front().id);
  // The loop above closes tabs in the strip itself, not through close_tab, which can put a new-tab
  // page in place of the last tab. That page would be an active tab to inherit from, and the
  // profile list would not be reached.
  s.profiles.profiles = {{"p7", "X", "#111111", 2}};
  EXPECT_EQ(s.window.tabs.find(*open_tab(s, std::nullopt, std::nullopt, true, std::nullopt, true))->profile, "p7");
  s.profiles.profiles.clear();
  (void)s.window.tabs.close(*s.window.tabs.active());
  EXPECT_EQ(s.window.tabs.find(*open_tab(s, std::nullopt, std::nullopt, false, std::nullopt, true))->profile,
            "default");
}

// Environments are compared by address: a and b share the one named talvo-default, c has talvo-p1,
// and the private tab gets one that is off the record.
TEST_F(TabsTest, TabsViewsAndEnvironmentsFollowTheProfile) {
  app_.profiles.profiles.push_back({"p1", "Công việc", "#000000", 1});
  const std::uint64_t a = f_.open("https://a.example/");
  const std::uint64_t b = *open_tab(app_, "https://b.example/", "default", false, std::nullopt, false);
  const std::uint64_t c = *open_tab(app_, "https://c.example/", "p1", false, std::nullopt, false);
  // The second argument of open activates the tab, the third makes it private.
  const std::uint64_t p = f_.open("", true, true);
  EXPECT_EQ(&f_.view(a).environment(), &f_.view(b).environment());
  EXPECT_NE(&f_.view(a).environment(), &f_.view(c).environment());
  EXPECT_EQ(f_.view(a).environment().options().name, "talvo-default");
  EXPECT_EQ(f_.view(c).environment().options().name, "talvo-p1");
  EXPECT_TRUE(f_.view(p).environment().options().off_the_record);
  EXPECT_FALSE(f_.view(a).environment().options().off_the_record);
  // An empty address is the new-tab page.
  EXPECT_TRUE(f_.platform.recorder().called(
      "view " + std::to_string(f_.view(p).number()) + " navigate " + kNewTab));
}

TEST_F(TabsTest, AForegroundTabWhoseViewFailsIsDroppedAndGivesNoId) {
  const std::uint64_t a = f_.open("https://a.example/");
  LogCapture log;
  // An armed failure covers one view creation. It is armed again for the background tab below, and
  // the activation after that succeeds without any reset.
  f_.platform.recorder().fail("create_view");
  // The tab is already in the strip as tab 2 when its view fails, which is why the log names that
  // id. Dropping it must also give the active place back to a.
  EXPECT_EQ(open_tab(app_, "https://b.example/", std::nullopt, false, std::nullopt, true), std::nullopt);
  EXPECT_EQ(app_.window.tabs.tabs().size(), 1u);
  EXPECT_EQ(app_.window.tabs.active(), a);
  bool error = false;
  for (const LogLine& l : log.lines()) error |= l.message == "không mở được tab mới — bỏ tab 2";
  EXPECT_TRUE(error);
  // In the background the tab stays, without a view, and gets one when activated.
  f_.platform.recorder().fail("create_view");
  // The background case still returns an id, so callers cannot take an id as proof that a view
  // exists.
  const std::uint64_t b = *open_tab(app_, "https://b.example/", std::nullopt, false, std::nullopt, false);
  EXPECT_FALSE(app_.window.views.contains(b));
  activate_tab(app_, b);
  EXPECT_TRUE(app_.window.views.at(b).visible);
}

TEST_F(TabsTest, ASmallWindowHandsItsNewTabsToTheLastFocusedNormalWindow) {
  const WindowId first = f_.park_window();
  const WindowId second = f_.park_window();
  const WindowId small = f_.park_window(WindowKind::Small);
  // The most recently focused window is at the back of the list. Here that is first, so the new
  // tab goes there and not to window 0 or second.
  app_.focus_order = {0, second, first};
  for (BrowserWindow& w : app_.windows) w.main_window->show();
  ASSERT_TRUE(multiwin::activate_window(app_, small));
  // Without tabs of its own the small window takes the tab itself.
  f_.open("https://s.example/");
  EXPECT_EQ(app_.window.window_id, small);
  // This tab lives in the small window and is passed as the opener below. An opener id has meaning
  // within its own window's strip, so it is not carried over.
  const std::uint64_t s = *app_.window.tabs.active();
  open_tab(app_, "https://n.example/", std::nullopt, false, s, true);
  EXPECT_EQ(app_.window.window_id, first);
  ASSERT_EQ(app_.window.tabs.tabs().size(), 1u);
  EXPECT_EQ(app_.window.tabs.tabs()[0].opener, std::nullopt);  // the opener stays behind
  EXPECT_EQ(f_.native(app_.window).focus_count(), 1);  // brought forward for a foreground tab
  // With no normal window anywhere else, the tab stays in the small window.
  ASSERT_TRUE(multiwin::activate_window(app_, small));
  // app_.windows holds the windows that are not current, while the current one is app_.window.
  // Erasing the normal ones here leaves the small window with nowhere to hand a tab.
  app_.windows.erase(std::remove_if(app_.windows.begin(), app_.windows.end(),
                                    [](const BrowserWindow& w) { return w.window_kind == WindowKind::Normal; }),
                     app_.windows.end());
  open_tab(app_, "https://m.example/", std::nullopt, false, std::nullopt, true);
  EXPECT_EQ(app_.window.window_id, small);
  EXPECT_EQ(app_.window.tabs.tabs().size(), 2u);
}

TEST_F(TabsTest, AHungTabIsToldOnceIn90SecondsAndACrashedOneReloads) {
  const std::uint64_t a = f_.open("https://a.example/");
  const std::uint64_t b = f_.open("https://b.example/");
  // Opening b made it the active tab, so a is marked hung while in the background and the next
  // activation is a real switch.
  app_.window.tabs.update_tab(a, [](core::tabs::Tab& t) { t.unresponsive = true; });
  const std::string hung = R"({"id":1,"type":"tabHung"})";
  const auto told = [&] { return std::ranges::count(f_.shell_messages(), hung); };
  activate_tab(app_, a);
  activate_tab(app_, a);  // already active: nothing more
  EXPECT_EQ(told(), 1);
  activate_tab(app_, b);
  // The limit is strict: at 90,000 ms nothing is sent, at 90,001 ms the shell is told again. The
  // silent activation at 90,000 ms must not restart the count, or one more millisecond would not
  // be enough.
  f_.clock.advance(std::chrono::milliseconds(90s).count());
  activate_tab(app_, a);
  EXPECT_EQ(told(), 1);  // exactly 90 s: not yet
  activate_tab(app_, b);
  f_.clock.advance(1);
  activate_tab(app_, a);
  EXPECT_EQ(told(), 2);

  app_.window.tabs.update_tab(b, [](core::tabs::Tab& t) { t.crashed = true; });
  // Forgets earlier calls so that the reload found below can come from this activation alone.
  f_.platform.recorder().clear_calls();
  activate_tab(app_, b);
  EXPECT_TRUE(f_.platform.recorder().called("view " + std::to_string(f_.view(b).number()) + " reload"));
  // The reload counts as the user's own navigation, since it follows from choosing the tab.
  EXPECT_TRUE(app_.window.views.at(b).state->user_navigation);
}

TEST_F(TabsTest, OnlyOrdinaryPagesAreRememberedAndAt25TheOldestGoes) {
  // Stays open throughout, so that no closing below is that of the window's last tab.
  f_.open("https://keep.example/");
  const std::uint64_t priv = f_.open("https://secret.example/", true, true);
  const std::uint64_t blank = f_.open(kNewTab);
  close_tab(app_, priv);
  close_tab(app_, blank);
  EXPECT_TRUE(app_.closed_tabs.empty());
  // x0 to x25 make 26 closed tabs for 25 places. The list runs from oldest to newest, so x0 falls
  // out, x1 moves to the front and x25 is at the back.
  for (int i = 0; i < 26; ++i) close_tab(app_, f_.open("https://x" + std::to_string(i) + ".example/"));
  ASSERT_EQ(app_.closed_tabs.size(), 25u);
  EXPECT_EQ(app_.closed_tabs.front().url, "https://x1.example/");
  EXPECT_EQ(app_.closed_tabs.back().url, "https://x25.example/");
  EXPECT_FALSE(app_.closed_tabs.back().incognito);
}

// A normal window asks to close only if another normal window exists. Small and peek windows ask
// to close in both settings tried here, even where no normal window remains.
TEST_F(TabsTest, TheLastTabOfAWindow) {
  struct Case {
    WindowKind current;
    bool other_normal;
    bool close_requested;
  };
  for (const Case& c : std::vector<Case>{{WindowKind::Normal, false, false},
                                         {WindowKind::Normal, true, true},
                                         {WindowKind::Small, false, true},
                                         {WindowKind::Peek, true, true}}) {
    // Shadows nothing of f_ but replaces it for the case: close_requested and the tabs would
    // otherwise carry over into the next one.
    testing::TabsFixture f;
    if (c.other_normal) f.park_window();
    f.state.window.window_kind = c.current;
    const std::uint64_t only = f.open("https://a.example/");
    close_tab(f.state, only);
    EXPECT_EQ(f.state.close_requested, c.close_requested) << static_cast<int>(c.current) << c.other_normal;
    if (!c.close_requested) {
      // The last normal window never closes: a new-tab page takes the tab's place.
      ASSERT_EQ(f.state.window.tabs.tabs().size(), 1u);
      EXPECT_EQ(f.state.window.tabs.tabs()[0].url, kNewTab);
      EXPECT_TRUE(f.state.window.views.at(*f.state.window.tabs.active()).visible);
    }
    // Holds in every case, whether the window asks to close or gets a new-tab page under a new id.
    EXPECT_FALSE(f.state.window.views.contains(only));
  }
}

TEST_F(TabsTest, ClosingTheActiveTabShowsTheNextAndDropsItsPictures) {
  const std::uint64_t a = f_.open("https://a.example/");
  const std::uint64_t b = f_.open("https://b.example/");
  {
    // The picture tables have their own lock. The inner block releases it before close_tab, which
    // has to remove entries from the same tables.
    std::lock_guard lock(app_.images->lock);
    app_.images->favicons[b] = std::make_shared<const std::vector<std::uint8_t>>(3, 1);
    app_.images->thumbnails[b] = std::make_shared<const std::vector<std::uint8_t>>(3, 1);
  }
  // These entries are put in by hand, so that finding them gone proves they were erased and not
  // that they never existed.
  app_.window.security[b] = {};
  app_.window.pending_captures[b] = f_.clock.monotonic();
  close_tab(app_, b);
  EXPECT_EQ(app_.window.tabs.active(), a);
  EXPECT_TRUE(app_.window.views.at(a).visible);
  EXPECT_FALSE(app_.images->favicons.contains(b));
  EXPECT_FALSE(app_.images->thumbnails.contains(b));
  EXPECT_FALSE(app_.window.security.contains(b));
  EXPECT_FALSE(app_.window.pending_captures.contains(b));
  LogCapture log;
  // An id this window does not have must be harmless: the request is logged and no second line,
  // such as an error, follows.
  close_tab(app_, 77);  // not here: only the line
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].message, "đóng tab 77");
}

// The tables keyed by tab id let the closed tab go, the time of its last picture among them.
TEST_F(TabsTest, NothingIsKeptForAClosedTab) {
  // With thumbnails on, the capture and the load below leave their traces in the tables. b is the
  // tab on screen, which a capture requires.
  app_.settings.thumbnails = true;
  (void)f_.open("https://a.example/");
  const std::uint64_t b = f_.open("https://b.example/");
  capture_tab_thumbnail(app_, b);
  load_tab_thumbnail(app_, b);
  schedule_tab_timer(app_, b, 1s);
  // Without these two checks the test would pass even if the calls above had recorded nothing.
  ASSERT_TRUE(app_.window.last_captures.contains(b));
  ASSERT_TRUE(app_.thumbs_loaded.contains(b));
  close_tab(app_, b);
  EXPECT_FALSE(app_.window.last_captures.contains(b));
  EXPECT_FALSE(app_.window.pending_captures.contains(b));
  EXPECT_FALSE(app_.window.views.contains(b));
  EXPECT_FALSE(app_.thumbs_loaded.contains(b));
}

TEST_F(TabsTest, AHungRendererIsEndedOnlyWhenItIsThatTabsAloneAndFreshlySampled) {
  // The defaults describe the one situation in which the process is ended. A row overrides a
  // single condition, so a failure points at that condition.
  struct Case {
    std::string name;
    bool shared = false;
    std::int64_t sample_age_ms = 1000;
    std::string kind = "renderer";
    bool chrome = false;
    bool killed = true;
  };
  const std::vector<Case> cases{
      {"fresh sample"},
      {"shared renderer", true, 1000, "renderer", false, false},
      {"sample 30 s old", false, 30000, "renderer", false, false},
      {"sample 29.9 s old", false, 29900, "renderer", false, true},
      {"not a renderer", false, 1000, "gpu", false, false},
      {"the shell's renderer", false, 1000, "renderer", true, false},
  };
  for (const Case& c : cases) {
    testing::TabsFixture f;
    const std::uint64_t a = f.open("https://a.example/");
    const std::uint64_t b = f.open("https://b.example/");
    f.state.window.tabs.update_tab(b, [](core::tabs::Tab& t) { t.unresponsive = true; });
    constexpr std::uint32_t kPid = 4242;
    f.state.tasks.tab_renderers = {{b, kPid}};
    // Two tabs on the same process id make the renderer shared, and ending it would take down tab
    // a as well.
    if (c.shared) f.state.tasks.tab_renderers[a] = kPid;
    std::vector<std::uint32_t> frames;
    // Listing the shell view's frame marks the process as the one that draws the browser's own
    // interface.
    if (c.chrome) frames.push_back(f.state.window.shell_view->frame_number());
    f.state.tasks.processes = {{.pid = kPid, .kind = c.kind, .frame_ids = frames, .start_time = 9}};
    f.state.tasks.last_process_info = f.clock.monotonic();
    // The sample is stamped first and aged afterwards. At 29,900 ms it still counts, at 30,000 ms
    // it is too old to say which process belongs to the tab.
    f.clock.advance(c.sample_age_ms);
    f.processes.table[kPid] = {
        .image = std::string(platform::kPageProcessImage), .descends_from_self = true, .start_time = 9};
    close_tab(f.state, b);
    EXPECT_EQ(f.processes.table[kPid].terminated, c.killed) << c.name;
  }
  // The live process must still be the engine's page process of this program.
  testing::TabsFixture f;
  const std::uint64_t t = f.open("https://a.example/");
  f.state.window.tabs.update_tab(t, [](core::tabs::Tab& x) { x.unresponsive = true; });
  f.state.tasks.tab_renderers = {{t, 77}};
  f.state.tasks.processes = {{.pid = 77, .kind = "renderer", .start_time = 9}};
  // Everything here matches the case that ends the process, down to the start time, except the
  // image name in the live table. A process id can be reused by another program, so the sample
  // alone must not decide.
  f.state.tasks.last_process_info = f.clock.monotonic();
  f.processes.table[77] = {.image = "bash", .descends_from_self = true, .start_time = 9};
  close_tab(f.state, t);
  EXPECT_FALSE(f.processes.table[77].terminated);
}

TEST_F(TabsTest, InternalPagesAreReusedWithinTheProfileNeverFromAPrivateTab) {
  const std::uint64_t downloads = f_.open(core::omnibox::internal_page_url("downloads"));
  const std::uint64_t settings = f_.open(core::omnibox::internal_page_url("settings"));
  f_.open("https://a.example/");
  // An unchanged count after both calls shows that existing tabs were activated and none was
  // added.
  const std::size_t before = app_.window.tabs.tabs().size();
  open_address(app_, "downloads");
  EXPECT_EQ(app_.window.tabs.active(), downloads);
  f_.platform.recorder().clear_calls();
  // The fragment is ignored when looking for the open settings tab, but the tab is then navigated
  // to the full address, so that the page moves to that section.
  open_address(app_, "settings#privacy");
  EXPECT_EQ(app_.window.tabs.active(), settings);
  EXPECT_TRUE(f_.platform.recorder().called("view " + std::to_string(f_.view(settings).number()) + " navigate " +
                                            core::omnibox::internal_page_url("settings#privacy")));
  EXPECT_EQ(app_.window.tabs.tabs().size(), before);

  // From a private tab: its profile's downloads tab is not private, a private one never reused.
  testing::TabsFixture f;
  // The private tab is the active one and already shows downloads, so reuse by address alone would
  // pick it.
  const std::uint64_t priv_downloads = f.open(core::omnibox::internal_page_url("downloads"), true, true);
  open_address(f.state, "downloads");
  EXPECT_NE(f.state.window.tabs.active(), priv_downloads);
  const core::tabs::Tab* opened = f.state.window.tabs.find(*f.state.window.tabs.active());
  EXPECT_FALSE(opened->incognito);
  EXPECT_EQ(opened->profile, "default");
}

TEST_F(TabsTest, NavigatingWithoutATabOpensOneAndASleepingTabWakesWithTheAddress) {
  navigate_active_tab(app_, "https://a.example/");
  ASSERT_EQ(app_.window.tabs.tabs().size(), 1u);
  const std::uint64_t a = *app_.window.tabs.active();
  EXPECT_TRUE(app_.window.views.at(a).visible);
  // A sleeping tab has no view and carries the flag, so both are set up by hand. Navigation must
  // build the view under the same id and clear the flag.
  app_.window.views.erase(a);
  app_.window.tabs.update_tab(a, [](core::tabs::Tab& t) { t.sleeping = true; });
  navigate_active_tab(app_, "https://b.example/");
  EXPECT_EQ(f_.view(a).url(), "https://b.example/");
  EXPECT_FALSE(app_.window.tabs.find(a)->sleeping);
}

TEST_F(TabsTest, AProfilesTabIsReusedOrOpened) {
  const std::uint64_t a = f_.open("https://a.example/");
  // Makes a private tab the active one. Asking for "default" must still go back to a, not stay
  // here.
  f_.open("https://b.example/", true, true);
  open_tab_in_profile(app_, "default");
  EXPECT_EQ(app_.window.tabs.active(), a);
  open_tab_in_profile(app_, "nobody");  // no such profile: nothing
  EXPECT_EQ(app_.window.tabs.active(), a);
  const std::size_t before = app_.window.tabs.tabs().size();
  // No profile name stands for the private tab.
  open_tab_in_profile(app_, std::nullopt);  // the private tab exists
  EXPECT_EQ(app_.window.tabs.tabs().size(), before);
  EXPECT_TRUE(app_.window.tabs.find(*app_.window.tabs.active())->incognito);
}

}  // namespace
}  // namespace talvo_browser::win::app
