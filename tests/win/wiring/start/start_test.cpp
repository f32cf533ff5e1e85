/*
 * Starts the program on fake windows, web views, dialogs and threads with a manual clock, and
 * checks the state that results. start() returns the state, a command line may then be applied,
 * and finish_start() completes it; in that order a new-tab page replaced by an address gets no
 * view. Work that can wait runs once the first page and the shell are ready or a time limit
 * passes. Tests shape a start by writing run-state, session, settings or download files
 * beforehand. The StartSteps tests at the end call single functions with plain values.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/downloads/list.h"
#include "core/runstate.h"
#include "core/settings/store.h"
#include "core/tabs/session.h"
#include "platform/fake/fake_instance.h"
#include "platform/fake/fake_threads.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_system.h"
#include "test_support.h"
#include "win/wiring/start/app.h"
#include "win/app/chrome/chrome_windows.h"
#include "win/wiring/loop/dispatch.h"
#include "win/app/popups/popup.h"
#include "win/app/chrome/window_start.h"

namespace talvo_browser::win::app {
namespace {

namespace fs = std::filesystem;

// Start-up's own waits move the manual clock; the watchdog thread that start-up leaves
// running is parked for good, so that it cannot move the clock under the test.
// The threads sleep through the rest of the process, so it lives as long as the process.
class StartSleeper final : public platform::Sleeper {
 public:
  // One object serves the whole process, because parked threads may still hold it after their test
  // has ended; a test only points it at its own clock.
  static StartSleeper& on(core::ManualClock& clock) {
    static StartSleeper sleeper;
    sleeper.clock_ = &clock;
    return sleeper;
  }
  void sleep_ms(std::int64_t ms) override {
    // Only the thread that made the sleeper gets past this point, and its waits take no real time:
    // a wait of 500 ms just moves the clock by 500.
    if (std::this_thread::get_id() != ui_) {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    clock_->advance(ms);
  }

 private:
  core::ManualClock* clock_ = nullptr;
  // Taken when on() first runs, so that call must come from the test's own thread.
  std::thread::id ui_ = std::this_thread::get_id();
};

class StartTest : public ::testing::Test {
 protected:
  // Set in the body because services_ is built before data_, whose path does not exist yet at that
  // point.
  StartTest() { services_.data_dir = data_.path(); }
  // Start-up as the run does it, with no command line to apply.
  Result<std::unique_ptr<AppState>> start_now() {
    auto made = start(platform_, AppProxy(platform_.loop().proxy()), services_);
    // finish_start needs a state, so a failed start is passed on as it is.
    if (made) finish_start(**made);
    return made;
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void save_settings(const core::settings::Settings& s) { ASSERT_TRUE(core::settings::save(data_.path(), s)); }
  // The running flag still set is what marks a crash; the count of earlier unclean ends, the last
  // value, is 0, which keeps the next start out of safe mode.
  void crash_before() { core::runstate::save(data_.path() / "run-state.json", {true, 1, "0.1.29", "", 0}); }
  void save_session(const core::tabs::SavedSession& s) {
    ASSERT_TRUE(core::tabs::save_session(data_.path() / "session.json", s));
  }
  // Picks by the opening words, so other warnings pass unnoticed here; the first-start test counts
  // those itself.
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& l : logs_.lines()) {
      if (l.level == core::log::Level::Warn && l.message.starts_with("chưa tạo được khung trang")) {
        out.push_back(l.message);
      }
    }
    return out;
  }
  platform::fake::FakeWindow& native(const std::unique_ptr<platform::Window>& w) {
    return *platform_.windows().window(w->id());
  }

  core::ManualClock clock_{1700000000000};
  platform::fake::FakeDialogs dialogs_;
  platform::fake::FakeDesktop desktop_;
  platform::fake::FakeProcesses processes_;
  StartSleeper& sleeper_ = StartSleeper::on(clock_);
  platform::fake::FakeInstanceHost instances_;
  // Start-up's jobs are kept, never run: a job thread must not outlive the test.
  platform::fake::FakeThreads threads_;
  // Built from the fakes declared above it, so it must stay below them; the same holds for
  // platform_ and clock_.
  Services services_{dialogs_, desktop_, processes_, sleeper_, clock_, instances_, threads_};
  platform::fake::FakePlatform platform_{clock_};
  talvo_browser::testing::TempDir data_;
  talvo_browser::testing::LogCapture logs_;
};

TEST_F(StartTest, AFirstStartShowsTheWindowWithItsChromeAndANewTab) {
  const auto before = clock_.monotonic();
  auto app = start_now();
  ASSERT_TRUE(app) << app.error().chain_form();
  AppState& a = **app;
  platform::fake::FakeWindow& main = native(a.window.main_window);
  EXPECT_TRUE(main.visible());
  EXPECT_EQ(main.title(), "Talvo Browser");
  EXPECT_FALSE(main.options().decorations);
  EXPECT_TRUE(main.options().transparent);
  EXPECT_EQ(main.min_inner_size(), (platform::LogicalSize{640, 420}));
  EXPECT_EQ(main.options().inner_size, (platform::LogicalSize{1280, 820}));
  ASSERT_EQ(main.options().icons.size(), 1u);
  // 16384 bytes is what 64 x 64 pixels need at four bytes each.
  EXPECT_EQ(main.options().icons[0].rgba.size(), 16384u);

  // The floating chrome holds the shell; the popup window is owned and never takes focus.
  ASSERT_TRUE(a.window.float_window);
  EXPECT_TRUE(a.window.shell_in_float);
  EXPECT_EQ(a.window.shell_view->host_window(), a.window.float_window->id());
  platform::fake::FakeWindow& popup = native(a.window.popup_window);
  EXPECT_EQ(popup.owner_id(), main.id());
  EXPECT_FALSE(popup.options().focus_on_show);
  EXPECT_TRUE(popup.options().skip_taskbar);
  EXPECT_TRUE(platform_.recorder().called("corner " + std::to_string(popup.id()) + " 1"));

  // The list follows the order of creation: shell, popup layer, then the first tab.
  auto views = platform_.web().views();
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0]->options().url, "talvo://localhost/shell");
  // The popup layer's page waits for the first page and the shell.
  EXPECT_EQ(views[1]->options().url, "");
  // The first tab shows the new-tab page in the default profile's own environment.
  EXPECT_EQ(views[2]->environment().options().name, "talvo-default");
  EXPECT_EQ(views[2]->url(), "https://talvo.localhost/newtab");
  EXPECT_TRUE(views[2]->visible());
  // Drops the tab's page from this local copy only, leaving the two interface views, which must
  // have one start script, no zoom control or developer tools, and a fully transparent background.
  views.pop_back();
  for (auto* v : views) {
    ASSERT_EQ(v->document_scripts().size(), 1u);
    EXPECT_TRUE(v->document_scripts()[0].source.starts_with(
        "document.documentElement.dataset.os='win10';window.__talvoReport="));
    EXPECT_FALSE(v->options().zoom_control);
    EXPECT_FALSE(v->options().dev_tools);
    EXPECT_EQ(v->options().background.a, 0);
  }
  EXPECT_NE(platform_.web().find_environment("talvo-ui"), nullptr);
  EXPECT_EQ(platform_.web().browser_arguments(),
            (std::vector<std::string>{"--disable-features=msWebOOUI,msPdfOOUI,msEdgeTranslate,msHubApps",
                                      "--enable-features=ThirdPartyStoragePartitioning",
                                      "--test-third-party-cookie-phaseout", "--enable-smooth-scrolling"}));

  ASSERT_EQ(a.window.tabs.tabs().size(), 1u);
  EXPECT_EQ(a.window.tabs.tabs()[0].url, "https://talvo.localhost/newtab");
  EXPECT_EQ(a.window.tabs.tabs()[0].id, 1u);
  // The same values that InsetsByTabLayout expects for the horizontal layout with no bookmarks
  // bar.
  EXPECT_EQ(a.window.insets, (Insets{6, 90, 6, 6}));
  EXPECT_FALSE(a.recovery);
  EXPECT_EQ(a.focus_order, std::vector<WindowId>{0});
  EXPECT_EQ(a.window.wake_at, before + std::chrono::seconds(1));
  EXPECT_TRUE(a.window.ui_dirty);
  EXPECT_TRUE(warnings().empty());
  // Wider than warnings(): no Warn line of any kind may appear.
  EXPECT_EQ(std::ranges::count(logs_.lines(), core::log::Level::Warn, &talvo_browser::testing::LogLine::level), 0);
}

TEST_F(StartTest, WorkNobodySeesWaitsForTheFirstPageAndTheShell) {
  // By the page's load and the shell's ready (either order), or by the time limit alone.
  for (bool by_limit : {false, true}) {
    // Calls the two steps by hand, since the arguments have to be applied between them.
    auto app = start(platform_, AppProxy(platform_.loop().proxy()), services_);
    ASSERT_TRUE(app);
    AppState& a = **app;
    // An address on the command line: the new-tab page it replaced gets no view.
    const std::vector<std::string> args{"https://a.example/"};
    handle_args(a, args, true);
    finish_start(a);
    ASSERT_EQ(a.window.tabs.tabs().size(), 2u);
    const std::uint64_t page = *a.window.tabs.active();
    EXPECT_EQ(a.window.tabs.tabs()[1].id, page);
    // Both tabs are listed, but only the active one has a view.
    ASSERT_EQ(a.window.views.size(), 1u);
    EXPECT_TRUE(a.window.views.contains(page));

    platform::WebView& popup = *a.window.popup_view;
    EXPECT_EQ(popup.url(), "");
    EXPECT_TRUE(threads_.names().empty());
    if (by_limit) {
      // The limit is 3000 ms: at 2999 nothing happens, and one more millisecond releases the work.
      clock_.advance(2999);
      run_late_start(a, clock_.monotonic());
      EXPECT_EQ(popup.url(), "");
      clock_.advance(1);
      run_late_start(a, clock_.monotonic());
    } else {
      // The page's load alone is not enough; the popup page stays empty until the shell reports
      // ready.
      handle_app_event(a, AppEvent{AppEvent::NavCompleted{page, 0, true}});
      EXPECT_EQ(popup.url(), "");
      handle_app_event(a, AppEvent{AppEvent::ShellIpc{R"({"cmd":"ready"})", 0}});
    }
    EXPECT_EQ(popup.url(), "talvo://localhost/popup");
    // (No update clean-up here: the test has no program file.)
    const std::vector<std::string> started = threads_.names();
    EXPECT_EQ(started, (std::vector<std::string>{"filters", "icon-migration"}));
    // Once only.
    handle_app_event(a, AppEvent{AppEvent::ShellIpc{R"({"cmd":"ready"})", 0}});
    EXPECT_EQ(threads_.names(), started);
    // threads_ outlives a pass of the loop, so names left in it would break the next pass's check
    // for an empty list.
    threads_.started.clear();
  }
}

TEST_F(StartTest, APopupAskedForEarlyLoadsItsPageAtOnce) {
  auto app = start_now();
  ASSERT_TRUE(app);
  // Showing a popup loads the waiting page itself and clears popup_page_waiting, without releasing
  // the other late jobs.
  show_popup(**app, "menu", {0, 0, 10, 10}, core::json::Value(), false, "below");
  EXPECT_EQ((*app)->window.popup_view->url(), "talvo://localhost/popup");
  // The late work still waits for its time; the page is not asked for twice.
  EXPECT_TRUE(threads_.names().empty());
  EXPECT_FALSE((*app)->window.popup_page_waiting);
}

TEST_F(StartTest, TheShellIsTriedFifteenTimes) {
  // Fails the first two attempts, so the third succeeds: two warnings and two waits of 500 ms,
  // 1000 ms in all.
  platform_.recorder().fail("create_view", "hết bộ nhớ", 2);
  const auto before = clock_.monotonic();
  auto app = start_now();
  ASSERT_TRUE(app);
  EXPECT_EQ(warnings(), (std::vector<std::string>{"chưa tạo được khung trang (lần 1): hết bộ nhớ; thử lại",
                                                  "chưa tạo được khung trang (lần 2): hết bộ nhớ; thử lại"}));
  EXPECT_EQ(clock_.monotonic() - before, std::chrono::milliseconds(1000));
  EXPECT_EQ(platform_.web().views().size(), 3u);  // a failed try leaves no view behind
}

TEST_F(StartTest, AShellThatFailsFifteenTimesFailsTheStart) {
  platform_.recorder().fail("create_view", "hết bộ nhớ", 15);
  const auto again = clock_.monotonic();
  auto failed = start_now();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "hết bộ nhớ");
  std::vector<std::string> w = warnings();
  // The fifteenth failure is final and has no retry, hence 14 warnings and 14 waits of 500 ms,
  // 7000 ms in all.
  ASSERT_EQ(w.size(), 14u);
  EXPECT_EQ(w.back(), "chưa tạo được khung trang (lần 14): hết bộ nhớ; thử lại");
  EXPECT_EQ(clock_.monotonic() - again, std::chrono::milliseconds(7000));
  EXPECT_TRUE(platform_.web().views().empty());
  EXPECT_TRUE(platform_.windows().windows().empty());  // nothing half-built is kept
}

TEST_F(StartTest, SafeModeHasNoFloatingChromeAndSetsTheSessionAside) {
  // The last run did not end cleanly and the record already counts 1 earlier unclean end. With a
  // count of 0, as in crash_before, the start is an ordinary recovery.
  core::runstate::save(data_.path() / "run-state.json", {true, 1, "0.1.29", "", 1});
  core::tabs::SavedSession saved;
  saved.tabs.push_back({"default", "https://a.example/", "A", false, std::nullopt, 0});
  saved.active = 0;
  save_session(saved);
  auto app = start_now();
  ASSERT_TRUE(app);
  AppState& a = **app;
  EXPECT_TRUE(a.safe_mode);
  EXPECT_FALSE(a.window.float_window);
  EXPECT_FALSE(a.window.shell_in_float);
  // The copy must equal the saved session in full, since the tab is not reopened here.
  EXPECT_EQ(core::tabs::load_session(data_.path() / "session.crashed.json"), saved);
  ASSERT_TRUE(a.recovery);
  EXPECT_TRUE(a.recovery->safe_mode);
  // The new tab, then the recovery page; the saved tab waits in the crashed copy.
  ASSERT_EQ(a.window.tabs.tabs().size(), 2u);
  EXPECT_EQ(a.window.tabs.tabs()[0].url, "https://talvo.localhost/newtab");
  EXPECT_EQ(a.window.tabs.tabs()[1].url, "https://talvo.localhost/recovery");
}

TEST_F(StartTest, AfterACrashOnlyPinnedTabsComeBack) {
  core::tabs::SavedSession saved;
  saved.tabs.push_back({"default", "https://pinned.example/", "", true, std::nullopt, 0});
  saved.tabs.push_back({"default", "https://a.example/", "", false, std::nullopt, 0});
  saved.tabs.push_back({"default", "https://b.example/", "", false, std::nullopt, 0});
  saved.active = 1;
  core::tabs::SavedWindow other;
  other.tabs.push_back({"default", "https://c.example/", "", false, std::nullopt, 0});
  saved.windows.push_back(other);
  save_session(saved);
  crash_before();
  auto app = start_now();
  ASSERT_TRUE(app);
  AppState& a = **app;
  // Counts the unpinned tabs held back: a and b from the main window and c from the other, 3 in
  // all.
  EXPECT_EQ(a.crash_restore, 3u);
  EXPECT_EQ(core::tabs::load_session(data_.path() / "session.crashed.json"), saved);
  ASSERT_EQ(a.window.tabs.tabs().size(), 2u);
  EXPECT_EQ(a.window.tabs.tabs()[0].url, "https://pinned.example/");
  EXPECT_EQ(a.window.tabs.tabs()[1].url, "https://talvo.localhost/newtab");
  EXPECT_TRUE(a.window_requests.empty());

  // The same saved session without a crash comes back whole, its other window queued.
  app->reset();
  // Removed so that the check at the end of the test shows that a start after a normal exit writes
  // no new copy.
  fs::remove(data_.path() / "session.crashed.json");
  core::runstate::mark_clean_exit(data_.path() / "run-state.json");
  auto clean = start_now();
  ASSERT_TRUE(clean);
  EXPECT_EQ((*clean)->window.tabs.tabs().size(), 3u);
  // saved.active is 1, so the second tab becomes the active one again.
  EXPECT_EQ((*clean)->window.tabs.active(), (*clean)->window.tabs.tabs()[1].id);
  ASSERT_EQ((*clean)->window_requests.size(), 1u);
  EXPECT_EQ((*clean)->window_requests[0].kind, WindowRequest::Kind::Restore);
  EXPECT_FALSE(fs::exists(data_.path() / "session.crashed.json"));
}

TEST_F(StartTest, WhatsNewOpensAfterAnUpgradeOnly) {
  struct Case {
    std::string last;
    bool opens;
  };
  // An empty version in an existing settings file counts as an update from an older build; the
  // first-start test, which has no such file, opens no page. A newer stored version opens nothing,
  // yet 0.1.29 still replaces it and marks the settings dirty.
  for (const Case& c : std::vector<Case>{{"0.1.28", true}, {"", true}, {"0.1.30", false}, {"0.1.29", false}}) {
    core::settings::Settings s;
    s.last_run_version = c.last;
    save_settings(s);
    logs_.clear();
    auto app = start_now();
    ASSERT_TRUE(app);
    const auto& tabs = (*app)->window.tabs.tabs();
    const bool opened = std::ranges::any_of(tabs, [](const auto& t) { return t.url == "https://talvo.localhost/whatsnew"; });
    EXPECT_EQ(opened, c.opens) << c.last;
    EXPECT_EQ((*app)->settings.last_run_version, "0.1.29");
    EXPECT_EQ((*app)->settings_dirty, c.last != "0.1.29");
    if (c.opens) {
      bool logged = std::ranges::any_of(logs_.lines(), [&](const auto& l) {
        return l.message == "đã cập nhật từ " + (c.last.empty() ? std::string("bản cũ") : c.last) +
                                " lên 0.1.29: mở trang Có gì mới";
      });
      EXPECT_TRUE(logged) << c.last;
    }
  }
}

TEST_F(StartTest, TheRemainingStateIsReadAndTheContentSharedBuilt) {
  core::downloads::DownloadList saved;
  saved.add(41, "https://a.example/f.zip", "/tmp/f.zip", 10, 1000);
  saved.set_state(41, core::downloads::kDone, 0, "", 2000);
  talvo_browser::testing::write_file(data_.path() / "downloads.json", saved.saved_records());
  core::settings::Settings s;
  s.https_only = false;
  s.ask_download = true;
  // "easylist" appears twice and out of order; the state must hold the two names once, sorted.
  s.filter_lists = {"easylist", "abpvn", "easylist"};
  save_settings(s);

  auto app = start_now();
  ASSERT_TRUE(app);
  AppState& a = **app;
  ASSERT_EQ(a.downloads.records().size(), 1u);
  EXPECT_EQ(a.downloads.records()[0].url, "https://a.example/f.zip");
  // The id counter has to move past the loaded id 41, or a new download could get the id of an old
  // record.
  EXPECT_GT(core::downloads::download_ids().load(), 41u);
  EXPECT_EQ(a.filter_lists, (std::vector<std::string>{"abpvn", "easylist"}));
  ASSERT_TRUE(a.content);
  EXPECT_EQ(a.content->images, a.images);
  EXPECT_FALSE(a.content->https_only);
  EXPECT_TRUE(a.content->ask_download);
  EXPECT_EQ(a.usage.started_at, clock_.monotonic());
  EXPECT_TRUE(a.usage.usage.seconds.empty());

  // A damaged list is set aside and the run starts with none.
  app->reset();
  // Text that breaks off inside an object cannot be parsed as JSON, which leads to the move to
  // downloads.bad.
  talvo_browser::testing::write_file(data_.path() / "downloads.json", "[{");
  auto again = start_now();
  ASSERT_TRUE(again);
  EXPECT_TRUE((*again)->downloads.records().empty());
  EXPECT_TRUE(fs::exists(data_.path() / "downloads.bad"));
}

TEST(StartSteps, AStoredPositionMustLieOnAMonitor) {
  const std::vector<platform::ScreenInfo> one{{"a", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0, true}};
  struct Case {
    std::int32_t x, y;
    bool fits;
  };
  // On a monitor of 1920 x 1080 a left edge of -40 is accepted and -51 is not. On the right more
  // than 100 must remain: 1920 - 1819 = 101 fits, 1920 - 1820 = 100 does not. A top of 979 leaves
  // 101 of the full height 1080, though only 61 of the smaller area's 1040, and still fits.
  for (const Case& c : std::vector<Case>{{-40, 10, true}, {-51, 10, false}, {1850, 10, false}, {1819, 979, true},
                                         {1820, 10, false}, {5000, 5000, false}}) {
    EXPECT_EQ(position_fits_monitor(one, c.x, c.y), c.fits) << c.x << "," << c.y;
  }
}

TEST(StartSteps, InsetsByTabLayout) {
  using core::settings::TabLayout;
  struct Case {
    TabLayout layout;
    bool collapsed, bookmarks;
    Insets insets;
  };
  // The order is left, top, right, bottom. The bookmarks bar adds 28 at the top: 90 + 28 = 118 and
  // 50 + 28 = 78. An open sidebar gives 300 + 6 = 306 on the left, a collapsed one 62 despite the
  // stored width of 300.
  for (const Case& c : std::vector<Case>{{TabLayout::Horizontal, false, false, {6, 90, 6, 6}},
                                         {TabLayout::Horizontal, false, true, {6, 118, 6, 6}},
                                         {TabLayout::Vertical, true, false, {62, 50, 6, 6}},
                                         {TabLayout::Vertical, false, true, {306, 78, 6, 6}},
                                         {TabLayout::Unified, false, false, {6, 50, 6, 6}}}) {
    core::settings::Settings s;
    s.tab_layout = c.layout;
    s.sidebar_collapsed = c.collapsed;
    s.show_bookmarks_bar = c.bookmarks;
    s.sidebar_width = 300;
    EXPECT_EQ(start_insets(s), c.insets);
  }
}

TEST(StartSteps, BrowserArgumentsAreOneText) {
  core::settings::Settings s;
  s.smooth_scroll = false;
  s.block_third_party_cookies = true;
  EXPECT_EQ(browser_arguments(s),
            "--disable-features=msWebOOUI,msPdfOOUI,msEdgeTranslate,msHubApps --enable-features="
            "ThirdPartyStoragePartitioning --test-third-party-cookie-phaseout --disable-smooth-scrolling");
  // Turning off cookie blocking removes only the phase-out switch, while partitioning stays.
  // Smooth scrolling has a switch for either value.
  s.block_third_party_cookies = false;
  s.smooth_scroll = true;
  EXPECT_TRUE(browser_arguments(s).ends_with("ThirdPartyStoragePartitioning --enable-smooth-scrolling"));
}

}  // namespace
}  // namespace talvo_browser::win::app
