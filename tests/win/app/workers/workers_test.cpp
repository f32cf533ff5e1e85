#include "win/app/workers/workers.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/ipc/scripts.h"
#include "core/json/json.h"
#include "core/siteicons/icons.h"
#include "test_support.h"
#include "worker_jobs.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;
using core::json::Value;

struct Workers : ::testing::Test, testing::WorkerFixture {
  void TearDown() override { f.threads.run_all(); }  // every resolution takes its count back
};

// The address and source are fixed, so two items are equal exactly when their titles are.
std::vector<NewsItem> one_item(std::string title) { return {NewsItem{std::move(title), "https://n.example/", "", "VnExpress", 1, ""}}; }

TEST_F(Workers, NewsServesAFreshCacheAndFetchesOneAtATime) {
  struct Case {
    const char* what;
    std::optional<std::chrono::seconds> age;  // none: no cache
    bool force;
    bool loading;
    bool returns_items;
    bool starts;
  };
  // The cache is fresh below 900 seconds, so 899 starts nothing and 900 starts a fetch. Old items
  // are still returned while the fetch runs. Force skips the age check but not the check for a
  // running fetch.
  const Case cases[] = {
      {"first request of the run", std::nullopt, false, false, false, true},
      {"899 s old", 899s, false, false, true, false},
      {"900 s old", 900s, false, false, true, true},
      {"forced while fresh", 10s, true, false, true, true},
      {"forced while a fetch runs", 10s, true, true, true, false},
      {"stale while a fetch runs", 901s, false, true, true, false},
  };
  for (const Case& c : cases) {
    // One fixture serves all the rows, so the threads, the recorded jobs and the cache are emptied
    // before each.
    f.threads.started.clear();
    news.clear();
    state().news.reset();
    // The cache is stamped with the current time and then the clock moves on by the wanted age.
    // The other way round every cache would be new.
    if (c.age) state().news = CachedNews{f.clock.monotonic(), one_item("cũ")};
    if (c.age) f.clock.advance_ns(std::chrono::nanoseconds(*c.age).count());
    state().news_loading = c.loading;
    state().settings.news_sources = {"dantri", "tuoitre"};

    std::optional<std::vector<NewsItem>> got = refresh_news(state(), c.force);
    EXPECT_EQ(got.has_value(), c.returns_items) << c.what;
    if (got) {
      EXPECT_EQ(*got, one_item("cũ")) << c.what;
    }
    EXPECT_EQ(f.threads.names(), c.starts ? std::vector<std::string>{"news"} : std::vector<std::string>{}) << c.what;
    // Read before the jobs run: the flag goes up at the start, which is what makes a second
    // request drop out.
    EXPECT_EQ(state().news_loading, c.loading || c.starts) << c.what;
    f.threads.run_all();
    if (c.starts) {
      ASSERT_EQ(news.size(), 1u) << c.what;
      EXPECT_EQ(news[0].sources, (std::vector<std::string>{"dantri", "tuoitre"}));
    }
  }
}

TEST_F(Workers, ImportNamesTheBrowserAndEveryCallStartsAThread) {
  struct Case {
    const char* id;
    const char* label;
    bool firefox;
  };
  // The id is matched with its case, so Chrome gets the same general label as an unknown browser.
  // Only firefox sets the flag that picks the other import format.
  const Case cases[] = {
      {"chrome", "Google Chrome", false}, {"coccoc", "Cốc Cốc", false},        {"operagx", "Opera GX", false},
      {"firefox", "Mozilla Firefox", true}, {"safari", "Trình duyệt khác", false}, {"Chrome", "Trình duyệt khác", false},
  };
  // No busy flag guards imports: six calls here and one below give seven threads, unlike the other
  // jobs.
  for (const Case& c : cases) start_import(state(), c.id, "/p", true, false, "work", 7);
  start_import(state(), "chrome", "/q", false, true, "default", std::nullopt);
  EXPECT_EQ(f.threads.started.size(), std::size(cases) + 1);
  f.threads.run_all();
  ASSERT_EQ(imports.size(), std::size(cases) + 1);
  // The jobs run in the order they were started, so row i of the table matches import i.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(imports[i].label, cases[i].label) << cases[i].id;
    EXPECT_EQ(imports[i].firefox, cases[i].firefox) << cases[i].id;
    EXPECT_EQ(imports[i].reply, 7u);
  }
  const ImportJob& last = imports.back();
  EXPECT_EQ(last.path, "/q");
  EXPECT_FALSE(last.bookmarks);
  EXPECT_TRUE(last.history);
  EXPECT_EQ(last.target_profile, "default");
  EXPECT_EQ(last.reply, std::nullopt);
}

TEST_F(Workers, FilterUpdateTakesSortedListsAndRunsOneAtATime) {
  // Out of order and with a double on purpose; the job must get each name once, sorted.
  state().settings.filter_lists = {"ublock", "easylist", "ublock"};
  state().settings.adblock = false;
  state().settings.last_filter_update = 1234;
  state().window.ui_dirty = false;
  start_filter_update(state(), true, false);
  EXPECT_TRUE(state().filters_updating);
  // The start alone must cause a redraw, so that the shell can show the update as running.
  EXPECT_TRUE(state().window.ui_dirty);
  start_filter_update(state(), true, true);  // dropped, forced or not
  f.threads.run_all();
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].lists, (std::vector<std::string>{"easylist", "ublock"}));
  EXPECT_FALSE(filters[0].adblock);
  EXPECT_TRUE(filters[0].cookie_banners);
  // The job gets the time of the last update and force as values, so it can decide about
  // downloading without touching the state from its own thread.
  EXPECT_EQ(filters[0].last_update, 1234u);
  EXPECT_TRUE(filters[0].download);
  EXPECT_FALSE(filters[0].force);
}

TEST_F(Workers, StartUpUpdatesTheListsAndSyncsOnlyWhenAskedTo) {
  // The icon migration runs on the data folder.
  talvo_browser::testing::TempDir data;
  state().data_dir = data.path();
  start_first_workers(state());
  // Automatic sync is off by default, so only these two jobs start.
  EXPECT_EQ(f.threads.names(), (std::vector<std::string>{"filters", "icon-migration"}));
  f.threads.run_all();
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_TRUE(filters[0].download);
  EXPECT_FALSE(filters[0].force);

  state().settings.auto_sync = true;
  start_first_workers(state());  // no source chosen: no import
  f.threads.run_all();
  EXPECT_TRUE(imports.empty());
  // The last two values choose bookmarks but no history, and the recorded import must show the
  // same choice.
  state().settings.sync_source = core::settings::SyncSource{"firefox", "/home/u/.mozilla/firefox/a", "work", true, false};
  start_first_workers(state());
  f.threads.run_all();
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].path, "/home/u/.mozilla/firefox/a");
  EXPECT_EQ(imports[0].target_profile, "work");
  EXPECT_TRUE(imports[0].bookmarks);
  EXPECT_FALSE(imports[0].history);
  // The import was started by the program and not by a page, so nobody is waiting for its result.
  EXPECT_EQ(imports[0].reply, std::nullopt);
  state().settings.auto_sync = false;
  start_first_workers(state());
  f.threads.run_all();
  // The source is still set; switching automatic sync off is enough to stop the import.
  EXPECT_EQ(imports.size(), 1u);
}

TEST_F(Workers, UpdateCheckComparesWithWhatIsInstalledAndHoldsTheNextOneOff) {
  state().settings.auto_update = false;
  start_update_check(state(), false);
  EXPECT_TRUE(state().update_running);
  // The next automatic check is held off for an hour from the start, before any result is known. A
  // failure later replaces this with its own shorter or equal delay.
  EXPECT_EQ(state().update_not_before, f.clock.monotonic() + 3600s);
  start_update_check(state(), true);  // a manual check while the automatic one runs
  f.threads.run_all();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].manifest, kUpdateManifestUrl);
  EXPECT_EQ(updates[0].current, "0.1.29");
  // With automatic updates off, a background check may look but not install.
  EXPECT_FALSE(updates[0].install);

  // Installed and waiting for the restart; the feed setting names the manifest; a manual
  // check installs even with automatic updates off.
  state().update_running = false;
  // The installed 0.2.0 is what the next check must compare with. Comparing with the running
  // 0.1.29 would offer the same update again.
  state().update.phase = UpdatePhase::Ready;
  state().update.version = "0.2.0";
  state().settings.update_feed = "https://127.0.0.1:9/latest.json";
  start_update_check(state(), true);
  f.threads.run_all();
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[1].manifest, "https://127.0.0.1:9/latest.json");
  EXPECT_EQ(updates[1].current, "0.2.0");
  EXPECT_TRUE(updates[1].install);
}

TEST_F(Workers, SiteIconsAreFetchedOnlyForHostsWithoutAFile) {
  talvo_browser::testing::TempDir data;
  state().data_dir = data.path();
  const auto folder = core::siteicons::dir(state().data_dir);
  std::filesystem::create_directories(folder);
  for (const char* host : {"a.example", "b.example"}) {
    // icon_path gives a result that must be dereferenced, which is fine here because both host
    // names are valid.
    talvo_browser::testing::write_file(*core::siteicons::icon_path(folder, host), "icon");
  }

  // Two of the four have files and the one with a space is no valid host, so c.example is left.
  start_site_icon_fetch(state(), {"a.example", "c.example", "b.example", "bad host"});
  EXPECT_TRUE(state().icons_loading);
  start_site_icon_fetch(state(), {"d.example"});  // dropped while the fetch runs
  f.threads.run_all();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].folder, folder);
  EXPECT_EQ(icons[0].hosts, std::vector<std::string>{"c.example"});

  state().icons_loading = false;
  // The upper-case name must find the file of b.example. With nothing to fetch, no thread starts
  // and the flag stays off; otherwise no answer would ever clear it.
  start_site_icon_fetch(state(), {"a.example", "B.EXAMPLE"});
  EXPECT_FALSE(state().icons_loading);
  EXPECT_TRUE(f.threads.started.empty());
}

TEST_F(Workers, ThrottleRecordsOnlyValidHostsAndKeepsTheTableSmall) {
  std::unordered_map<std::string, std::uint64_t> table;
  // Names without a dot, local names, bare addresses, a hyphen at either end, a trailing dot,
  // spaces and the empty string are refused and leave no entry.
  for (const char* bad : {"localhost", "printer.local", "1.2.3.4", "a.example-", "-a.example", "a.example.", "a b.example", ""}) {
    EXPECT_FALSE(throttle(table, bad, 1000)) << bad;
  }
  EXPECT_TRUE(table.empty());

  EXPECT_TRUE(throttle(table, "a.example", 1000));
  // A host is held back for 120000 ms. At an age of 119999 it is refused, and one later it passes
  // and its stored time moves to 121000.
  EXPECT_FALSE(throttle(table, "a.example", 1000 + 119999));
  EXPECT_TRUE(throttle(table, "a.example", 1000 + 120000));
  // A stored time later than now counts as age 0.
  EXPECT_FALSE(throttle(table, "a.example", 500));

  // Full of young hosts: the next one empties the table and is stored alone.
  table.clear();
  // The table holds at most 128 hosts. All are 119999 ms old when the next one comes, so none can
  // be dropped for age and the whole table is emptied.
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(throttle(table, "h" + std::to_string(i) + ".example", 5000));
  EXPECT_TRUE(throttle(table, "new.example", 5000 + 119999));
  EXPECT_EQ(table.size(), 1u);
  EXPECT_TRUE(table.contains("new.example"));

  // Full with some old ones: only those go.
  table.clear();
  for (int i = 0; i < 128; ++i) table["h" + std::to_string(i) + ".example"] = i < 10 ? 0 : 200000;
  EXPECT_TRUE(throttle(table, "new.example", 200000));
  // The ten entries stored at 0 are 200000 ms old and go; 118 stay and the new host makes 119.
  EXPECT_EQ(table.size(), 119u);
}

TEST_F(Workers, PreresolutionWarmsEachHostOnceAndAtMostFourAtATime) {
  // Trimmed and put in lower case, this is the same host as in the next call, so the two share one
  // entry and one lookup.
  preresolve_host(state(), "  Example.COM ");
  preresolve_host(state(), "example.com");
  for (const char* bad : {"intranet", "nas.local", "10.0.0.1", "a-"}) preresolve_host(state(), bad);
  EXPECT_EQ(f.threads.names(), std::vector<std::string>{"resolve"});
  EXPECT_EQ(state().preresolve_hosts.size(), 1u);
  // The count goes up when the lookup is started, not when its thread runs, so a burst of requests
  // cannot pass the limit.
  EXPECT_EQ(resolutions_in_flight().load(), 1u);
  f.threads.run_all();
  EXPECT_EQ(resolver.asked, std::vector<std::string>{"example.com:443"});
  EXPECT_EQ(resolutions_in_flight().load(), 0u);

  // Five hosts against a limit of four: the fifth starts no thread.
  for (const char* host : {"a.example", "b.example", "c.example", "d.example", "e.example"}) {
    preresolve_host(state(), host);
  }
  EXPECT_EQ(f.threads.started.size(), 4u);
  f.threads.run_all();
  EXPECT_EQ(resolutions_in_flight().load(), 0u);
  // The host was written into the throttle table before the limit refused it, so it must wait out
  // the 120000 ms even though no lookup was made.
  preresolve_host(state(), "e.example");  // refused at the limit, and not tried again yet
  EXPECT_TRUE(f.threads.started.empty());
  f.clock.advance(120000);
  preresolve_host(state(), "e.example");
  EXPECT_EQ(f.threads.started.size(), 1u);
  f.threads.run_all();

  // Either setting stops the lookup by itself: preloading off, or safe mode even with full
  // preloading.
  state().settings.preload = core::settings::Preload::Off;
  preresolve_host(state(), "f.example");
  state().settings.preload = core::settings::Preload::Full;
  state().safe_mode = true;
  preresolve_host(state(), "g.example");
  EXPECT_TRUE(f.threads.started.empty());
  // The setting is checked before the table is touched, so the host is not held back once
  // preloading is turned on again.
  EXPECT_FALSE(state().preresolve_hosts.contains("f.example"));
}

TEST_F(Workers, ARefusedThreadClearsItsFlagAndSaysSo) {
  // An open internal page that can be told of the failed import. Its tab number is passed as the
  // one that asked.
  auto page = state()
                  .environment->create_view(*state().window.main_window, {.url = "https://talvo.localhost/settings"})
                  .value();
  auto* page_view = dynamic_cast<platform::fake::FakeWebView*>(page.get());
  const std::uint64_t tab = state().window.tabs.open("default", false, "https://talvo.localhost/settings", std::nullopt, true);
  state().window.views[tab] = content::ContentView{tab, std::move(page)};

  talvo_browser::testing::TempDir data;
  state().data_dir = data.path();
  talvo_browser::testing::LogCapture log;
  // From here every thread start fails with this text, until the refusal is taken away below.
  f.threads.refuse = "Resource temporarily unavailable";
  EXPECT_EQ(refresh_news(state(), false), std::nullopt);
  start_filter_update(state(), true, false);
  start_update_check(state(), false);
  start_site_icon_fetch(state(), {"fresh.example"});
  preresolve_host(state(), "example.org");
  // The same import twice, once for the page and once for nobody. Both are logged, but only the
  // first has a page to answer.
  start_import(state(), "edge", "/p", true, true, "default", tab);
  start_import(state(), "edge", "/p", true, true, "default", std::nullopt);

  // The flags must not stay on: with no thread there is no answer to clear them, and every later
  // request would be dropped.
  EXPECT_FALSE(state().news_loading);
  EXPECT_FALSE(state().filters_updating);
  EXPECT_FALSE(state().update_running);
  EXPECT_FALSE(state().icons_loading);
  // The lookup count has to be taken back too, or each refused start would use up one of the four
  // places for good.
  EXPECT_EQ(resolutions_in_flight().load(), 0u);
  std::vector<std::string> warnings;
  for (const auto& line : log.lines()) {
    if (line.level == core::log::Level::Warn) warnings.push_back(line.message);
  }
  for (const char* job : {"news", "filters", "update", "site-icons", "resolve", "import"}) {
    const std::string text = std::string("không khởi động được luồng ") + job + ": Resource temporarily unavailable";
    EXPECT_NE(std::ranges::find(warnings, text), warnings.end()) << job;
  }
  ASSERT_EQ(page_view->scripts_run().size(), 1u);  // only the page that asked
  // The page gets the usual importDone message with zero counts and the reason as an error, so it
  // stops waiting in the normal way.
  EXPECT_EQ(page_view->scripts_run()[0],
            core::ipc::page_call_script<core::ipc::PageFunction::Receive>(Value{
                {"type", "importDone"},
                {"result",
                 {{"bookmarks", 0},
                  {"errors", {"không khởi động được luồng import: Resource temporarily unavailable"}},
                  {"history", 0}}}}));

  // The next request starts the job.
  f.threads.refuse.reset();
  start_filter_update(state(), true, false);
  // The update starts only because the refused attempt cleared its flag.
  EXPECT_EQ(f.threads.names(), (std::vector<std::string>{"filters"}));
}

}  // namespace
}  // namespace talvo_browser::win::app
