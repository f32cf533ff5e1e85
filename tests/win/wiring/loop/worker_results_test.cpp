/*
 * Feeds worker results to handle_worker_result and checks the state it changes and the scripts it
 * sends to the pages, the shell and the store tabs. Most tests build an event by hand and pass it
 * through handle(); the first runs the real jobs and lets the loop deliver what they post. Sent
 * scripts are read through take() and shell(), which return just what is new since the last look,
 * so a test can call them beforehand to discard older output. The return value tells whether this
 * half of the dispatcher took the event.
 */
#include "win/wiring/loop/worker_results.h"

#include <gtest/gtest.h>

#include <chrono>

#include "adblock/engine.h"
#include "app_loop.h"
#include "app_state_fixture.h"
#include "core/ipc/scripts.h"
#include "core/json/json.h"
#include "core/log/recent_actions.h"
#include "test_support.h"
#include "win/app/extensions/extension_install.h"
#include "win/app/workers/update_status.h"
#include "win/app/workers/workers.h"
#include "win/content/downloads.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;
using core::json::Value;
using E = AppEvent;

// Builds the full script a page is expected to receive, so the tests compare whole strings and
// notice an extra or missing field.
std::string to_page(const Value& message) { return core::ipc::page_call_script<core::ipc::PageFunction::Receive>(message); }

// The whole message has to match, counts included; a line that merely contains the text is not
// enough.
bool logged(const talvo_browser::testing::LogCapture& log, std::string_view text) {
  for (const auto& line : log.lines()) {
    if (line.message == text) return true;
  }
  return false;
}

core::bookmarks::Bookmark link(std::string title, std::string url) {
  core::bookmarks::Bookmark b;
  b.title = std::move(title);
  b.url = std::move(url);
  return b;
}

// A folder is a bookmark with children and no URL. Like link(), it leaves the id unset, so a tree
// that should look like a stored one goes through assign_missing_ids afterwards.
core::bookmarks::Bookmark folder(std::string title, std::vector<core::bookmarks::Bookmark> children) {
  core::bookmarks::Bookmark b;
  b.title = std::move(title);
  b.children = std::move(children);
  return b;
}

// The state with an internal page, a web page and a store page in the current window, and
// every event the workers post handled by this half of the dispatcher.
struct WorkerResults : ::testing::Test {
  // Declared before the fixture, which takes its path, and therefore destroyed after it: the
  // folder exists as long as the state that uses it.
  talvo_browser::testing::TempDir data;
  testing::AppStateFixture f{data.path()};
  AppState& app = f.state;
  // Takes the path of a posted event: the job posts, the loop delivers, and the result of
  // handle_worker_result is recorded in order. Events passed to handle() skip this and leave no
  // entry in handled.
  talvo_browser::testing::AppLoop loop{f.platform.loop(), [this](platform::Event<AppEvent> e, platform::LoopControl&) {
                                         if (auto* event = std::get_if<AppEvent>(&e)) handled.push_back(handle_worker_result(app, *event));
                                       }};
  std::vector<bool> handled;
  std::uint64_t page_tab = 0;
  std::uint64_t web_tab = 0;
  std::uint64_t store_tab = 0;

  void SetUp() override {
    page_tab = add_tab("https://talvo.localhost/settings");
    web_tab = add_tab("https://a.example/");
    store_tab = add_tab("https://chromewebstore.google.com/detail/x/abcdefghijklmnopabcdefghijklmnop");
  }

  std::uint64_t add_tab(const char* url, const char* profile = "default") {
    // The tab model and the view map are filled separately under the same id. Without the view
    // there would be nothing to record the scripts sent to the tab.
    const std::uint64_t tab = app.window.tabs.open(profile, false, url, std::nullopt, false);
    app.window.views[tab] =
        content::ContentView{tab, app.environment->create_view(*app.window.main_window, {.url = url}).value()};
    return tab;
  }
  platform::fake::FakeWebView& view(std::uint64_t tab) {
    return *dynamic_cast<platform::fake::FakeWebView*>(app.window.views.at(tab).web.get());
  }
  // The scripts run in the view since the last look.
  std::vector<std::string> unseen(const platform::fake::FakeWebView& v) {
    const std::vector<std::string>& all = v.scripts_run();
    // The map remembers how many scripts of each view were already returned. A view not looked at
    // before starts at 0 and returns everything; after 3 returned of 5, the next call gives the
    // last 2.
    std::size_t& from = seen[&v];
    std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    from = all.size();
    return out;
  }
  std::vector<std::string> take(std::uint64_t tab) { return unseen(view(tab)); }
  std::vector<std::string> shell() {
    return unseen(*dynamic_cast<platform::fake::FakeWebView*>(app.window.shell_view.get()));
  }
  std::map<const platform::fake::FakeWebView*, std::size_t> seen;
  bool handle(AppEvent event) { return handle_worker_result(app, event); }
};

TEST_F(WorkerResults, EveryBusyFlagClearsWhenItsJobAnswers) {
  // The program's own table: every body answers, so the flags clear. The update check and the
  // icon fetch go to loopback ports where nothing listens, and no news source is chosen.
  // No list chosen: the filter job gives the built-in engine without touching the disk.
  app.settings.update_feed = "https://127.0.0.1:9/latest.json";
  app.settings.filter_lists.clear();
  app.settings.news_sources.clear();
  refresh_news(app, false);
  start_filter_update(app, false, false);
  start_update_check(app, false);
  start_site_icon_fetch(app, {"127.0.0.1"});
  // The flags are set by the start calls themselves, before any job has run, which is what lets
  // the second round of calls be dropped.
  EXPECT_TRUE(app.news_loading && app.filters_updating && app.update_running && app.icons_loading);
  const std::size_t started = f.threads.started.size();
  refresh_news(app, true);
  start_filter_update(app, true, true);
  start_update_check(app, true);
  start_site_icon_fetch(app, {"other.example"});
  EXPECT_EQ(f.threads.started.size(), started);  // each dropped while its job runs
  EXPECT_EQ(started, 4u);

  f.threads.run_all();
  loop.pump();
  // Four jobs give five events, and every one of them must be taken by this half.
  EXPECT_EQ(handled, std::vector<bool>(5, true));  // the update check posts checking, then its end
  EXPECT_FALSE(app.news_loading || app.filters_updating || app.update_running || app.icons_loading);
  ASSERT_TRUE(app.news);
  EXPECT_TRUE(app.news->items.empty());
  EXPECT_EQ(app.filter_status, kBuiltInFilterStatus);
  EXPECT_EQ(app.update.phase, UpdatePhase::Error);
  EXPECT_TRUE(app.update.message.starts_with("không tải được thông tin bản mới: ")) << app.update.message;

  // An import of a profile the scan no longer finds answers the page that asked with an error.
  take(page_tab);
  start_import(app, "chrome", "/nowhere", true, true, "default", page_tab);
  f.threads.run_all();
  loop.pump();
  const std::vector<std::string> sent = take(page_tab);
  ASSERT_EQ(sent.size(), 2u);
  // The bookmark notice goes out even though the import failed, and the answer to the asking page
  // follows it.
  EXPECT_EQ(sent[0], to_page({{"type", "bookmarksChanged"}}));
  EXPECT_NE(sent[1].find(R"("type":"importDone")"), std::string::npos);
  EXPECT_NE(sent[1].find(R"("errors":["Không còn tìm thấy hồ sơ này trên máy: /nowhere"])"), std::string::npos)
      << sent[1];
}

TEST_F(WorkerResults, NewsKeepTheCacheAgainstAnEmptyResult) {
  app.news_loading = true;
  // With no cache yet, an empty result is stored as an empty list and sent, so a waiting page
  // stops waiting.
  handle(E::News{});
  ASSERT_TRUE(app.news);
  EXPECT_TRUE(app.news->items.empty());
  EXPECT_FALSE(app.news_loading);
  EXPECT_EQ(take(page_tab), std::vector<std::string>{to_page({{"type", "news"}, {"items", Value::array()}})});

  const std::vector<NewsItem> items{{"<img src=x onerror=alert(1)>", "https://n.example/1", "", "VnExpress", 5, ""}};
  handle(E::News{items});
  const Instant at = app.news->at;
  // Moves the clock so that a rewritten cache would show a different time; the unchanged time
  // below proves that the empty result left the cache alone.
  f.clock.advance(60000);
  handle(E::News{});
  EXPECT_EQ(app.news->items, items);
  EXPECT_EQ(app.news->at, at);
  const std::string again = to_page({{"type", "news"}, {"items", news_items_json(items)}});
  // One message for each of the two results: the empty one still answers the page, with the cached
  // items.
  EXPECT_EQ(take(page_tab), (std::vector<std::string>{again, again}));
  EXPECT_TRUE(take(web_tab).empty());
}

TEST_F(WorkerResults, FilterResultsReplaceTheEngineAndTheStatusLine) {
  auto built_in = std::make_shared<const adblock::Engine>();
  // Gives the state a content object of its own with a known engine, so the pointer comparisons
  // below tell whether the engine was replaced.
  app.content = std::make_shared<content::ContentShared>();
  app.content->engine = built_in;
  app.filter_rules = 120;
  app.filters_updating = true;

  // A status event is progress and not the end of the job: the busy flag stays set and the page
  // gets the new line with the old rule count.
  handle(E::FilterStatus{"Đang tải EasyList…"});
  EXPECT_TRUE(app.filters_updating);
  EXPECT_EQ(take(page_tab), std::vector<std::string>{to_page(core::json::parse(
                                R"({"busy":true,"lists":[],"rules":120,"status":"Đang tải EasyList…","type":"filters"})")
                                                                    .value())});

  // No rule count: the previous one stays; no engine: the views keep theirs.
  handle(E::FilterEngine{{"easylist"}, "Đã cập nhật", nullptr, 0, false});
  EXPECT_FALSE(app.filters_updating);
  EXPECT_EQ(app.content->engine, built_in);
  // The last field of the event was false, so the update time is not touched. With true, further
  // down, it becomes the fixture clock's time and the settings are marked for saving.
  EXPECT_EQ(app.settings.last_filter_update, 0u);
  EXPECT_EQ(take(page_tab), std::vector<std::string>{to_page(core::json::parse(
                                R"({"busy":false,"lists":["easylist"],"rules":120,"status":"Đã cập nhật","type":"filters"})")
                                                                    .value())});

  auto fresh = std::make_shared<const adblock::Engine>();
  app.settings_dirty = false;
  handle(E::FilterEngine{{"easylist", "ublock"}, "Đã cập nhật", fresh, 5000, true});
  EXPECT_EQ(app.content->engine, fresh);
  EXPECT_EQ(app.filter_rules, 5000u);
  EXPECT_EQ(app.settings.last_filter_update, 1700000000000u);
  EXPECT_TRUE(app.settings_dirty);
}

TEST_F(WorkerResults, ImportMergesIntoTheProfileAndKeepsTheUsersOwnFolder) {
  // The user's own folder happens to carry the label's title.
  core::bookmarks::Bookmarks& tree = app.bookmarks["work"];
  tree.items.push_back(folder("Từ Google Chrome", {link("Của tôi", "https://mine.example/")}));
  core::bookmarks::assign_missing_ids(tree);

  // Called once for each import because the event is moved into the handler and takes its tree
  // along.
  auto imported = [] {
    return std::vector{folder(std::string(core::bookmarks::kToolbarTitle),
                              {link("A", "https://a.example/"), link("Của tôi", "https://mine.example")}),
                       folder("Dấu trang khác", {link("B", "https://b.example/")})};
  };
  talvo_browser::testing::LogCapture log;
  E::ImportFinished done;
  done.reply_to = page_tab;
  done.profile = "work";
  done.label = "Từ Google Chrome";
  done.errors = {"Lịch sử: không mở được"};
  done.bookmarks = imported();
  // Three links come in and two are added. The one to mine.example is already in the user's
  // folder, and the missing slash at the end does not make it a different address.
  handle(std::move(done));
  EXPECT_TRUE(logged(log, "dấu trang Từ Google Chrome: thêm 2 mục"));
  EXPECT_TRUE(logged(log, "nhập dữ liệu: 2 dấu trang, 0 lịch sử, 1 lỗi"));
  EXPECT_EQ(take(page_tab),
            (std::vector<std::string>{
                to_page({{"type", "bookmarksChanged"}}),
                to_page(core::json::parse(
                            R"({"result":{"bookmarks":2,"errors":["Lịch sử: không mở được"],"history":0},"type":"importDone"})")
                            .value())}));

  // Again, with history and no page waiting: nothing doubles, the folder is still there.
  E::ImportFinished again;
  again.profile = "work";
  again.label = "Từ Google Chrome";
  again.bookmarks = imported();
  again.history = std::vector<core::history::ImportedVisit>{{"https://a.example/", "A", 3, 1600000000000},
                                                            {"https://b.example/", "", 1, 1600000000001}};
  log.clear();
  handle(std::move(again));
  EXPECT_TRUE(logged(log, "dấu trang Từ Google Chrome: thêm 0 mục"));
  EXPECT_TRUE(logged(log, "nhập dữ liệu: 0 dấu trang, 2 lịch sử, 0 lỗi"));
  EXPECT_EQ(take(page_tab), std::vector<std::string>{to_page({{"type", "bookmarksChanged"}})});
  const auto& items = app.bookmarks["work"].items;
  // One folder with this title, still holding its single link, means that the imported links
  // neither went into the user's folder nor brought a second one of that name. The three flat
  // entries are the user's link, A and B.
  ASSERT_EQ(std::ranges::count_if(items, [](const auto& n) { return n.title == "Từ Google Chrome"; }), 1);
  EXPECT_EQ(items[0].children.size(), 1u);
  std::vector<core::bookmarks::FlatBookmark> flat;
  core::bookmarks::flatten(items, "", flat);
  EXPECT_EQ(flat.size(), 3u);

  // Neither half asked for: the summary line all the same.
  E::ImportFinished empty;
  empty.profile = "work";
  empty.label = "Từ Brave";
  log.clear();
  handle(std::move(empty));
  EXPECT_TRUE(logged(log, "nhập dữ liệu: 0 dấu trang, 0 lịch sử, 0 lỗi"));
  // The bookmark notice is sent even when the import brought nothing.
  EXPECT_EQ(take(page_tab), std::vector<std::string>{to_page({{"type", "bookmarksChanged"}})});
}

TEST_F(WorkerResults, ExtensionPackageResultReachesPagesShellAndStoreTabs) {
  const std::uint64_t other_profile_store =
      add_tab("https://chromewebstore.google.com/detail/x/abcdefghijklmnopabcdefghijklmnop", "work");
  app.extension_busy = "abcdefghijklmnopabcdefghijklmnop";
  // Discards what the shell has received so far, so the comparison below sees just the install
  // result.
  shell();
  // A failed package is enough to end the busy state. The error goes out before the extension
  // list, so the page shows the message and then gets a list that is no longer busy.
  handle(E::ExtPackage{std::unexpected(std::string("Tải gói thất bại: 404")), "default"});
  EXPECT_FALSE(app.extension_busy);
  EXPECT_EQ(take(page_tab),
            (std::vector<std::string>{
                to_page({{"type", "extensionError"}, {"profile", "default"}, {"message", "Tải gói thất bại: 404"}}),
                to_page({{"busy", false}, {"items", Value::array()}, {"profile", "default"}, {"safeMode", false},
                         {"type", "extensions"}})}));
  EXPECT_EQ(shell(), std::vector<std::string>{core::ipc::receive_script(
                         Value{{"type", "extInstallResult"}, {"ok", false}, {"text", "Tải gói thất bại: 404"}})});
  // The store tab of the same profile gets its script again after the failure; the tab of "work"
  // shows the same address but gets nothing, because the result belongs to "default".
  EXPECT_EQ(take(store_tab), std::vector<std::string>{std::string(kStoreAddScript)});
  EXPECT_TRUE(take(web_tab).empty());
  EXPECT_TRUE(take(other_profile_store).empty());
}

TEST_F(WorkerResults, DownloadAskIsAnsweredOrCancelledThroughTheHeldRequest) {
  struct Holder final : platform::WebViewObserver {
    std::uint64_t id = 0;
    // Deferring keeps the request open after this callback returns. It is stored under id, which
    // the test must set before each fire_download, and the later DownloadAsk event finds it by
    // that number.
    void on_download_starting(platform::DownloadStarting& request) override {
      content::hold_download_ask(id, {request.url, request.suggested_path, 4, request.total_bytes, request.defer()});
    }
  };
  auto holder = std::make_shared<Holder>();
  auto page = app.environment->create_view(*app.window.main_window, {.observer = holder}).value();
  auto& fake = *dynamic_cast<platform::fake::FakeWebView*>(page.get());
  talvo_browser::testing::Received<E::DownloadStarted> started(f.platform.loop());

  holder->id = 9001;
  auto answered = fake.fire_download("https://a.example/f.zip", "/home/u/Downloads/f.zip", 10);
  // The dialog's answer differs from the suggested path, which shows that the chosen one reaches
  // both the request and the started event. The view number 4 comes from the held request, not
  // from the ask event.
  f.dialogs.pick_answer = "/home/u/Desktop/f.zip";
  handle(E::DownloadAsk{"/home/u/Downloads/f.zip", 9001});
  ASSERT_EQ(f.dialogs.save_picks.size(), 1u);
  EXPECT_TRUE(answered->accepted);
  EXPECT_EQ(answered->path, "/home/u/Desktop/f.zip");
  ASSERT_EQ(started.items().size(), 1u);
  EXPECT_EQ(started.items()[0].download, 9001u);
  EXPECT_EQ(started.items()[0].path, "/home/u/Desktop/f.zip");
  EXPECT_EQ(started.items()[0].view, 4u);

  holder->id = 9002;
  auto cancelled = fake.fire_download("https://a.example/g.zip", "/home/u/Downloads/g.zip");
  // With no answer the dialog counts as cancelled: the request is refused, the hold is released
  // and no started event is posted, so the count stays at 1.
  f.dialogs.pick_answer.reset();
  handle(E::DownloadAsk{"/home/u/Downloads/g.zip", 9002});
  EXPECT_FALSE(cancelled->accepted);
  EXPECT_FALSE(content::download_ask_held(9002));
  EXPECT_EQ(started.items().size(), 1u);

  // No request held any longer: no dialog either.
  handle(E::DownloadAsk{"/home/u/Downloads/g.zip", 9002});
  // Still the two dialogs from before: the id is looked up first, and the user is not asked about
  // a download that is already gone.
  EXPECT_EQ(f.dialogs.save_picks.size(), 2u);
  // Held downloads are reached through free functions by id alone, not through the fixture's
  // state, so the accepted one is removed by hand before the next test.
  content::forget_download(9001);
}

TEST_F(WorkerResults, IconsFetchedTellsThePages) {
  take(page_tab);
  app.icons_loading = true;
  handle(E::IconsFetched{});
  EXPECT_FALSE(app.icons_loading);
  // v is the fixture clock's wall time, so it changes from one fetch to the next as time goes on.
  EXPECT_EQ(take(page_tab), std::vector<std::string>{to_page({{"type", "iconsUpdated"}, {"v", 1700000000000}})});

  // Events of the other half are left alone.
  EXPECT_FALSE(handle(E::TitleChanged{"t", web_tab}));
  EXPECT_FALSE(handle(E::Quit{}));
}

}  // namespace
}  // namespace talvo_browser::win::app
