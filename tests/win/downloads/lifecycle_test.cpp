/*
 * Drives downloads on a fake engine through the content views' handlers and the app loop, then
 * checks the records, the parked views, the shell's messages, the saved list and the downloads
 * pages. Engine calls post events, which take effect when the loop is pumped, so a test pumps
 * before it looks at the state. Handlers and direct calls such as save_list share one AppState,
 * where downloads_dirty stands for the file, downloads_changed for the pages and window.ui_dirty
 * for the shell. Pacing is measured on the fixture's fake clock, which tests step by exact
 * milliseconds.
 */
#include "win/downloads/lifecycle.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app_loop.h"
#include "core/json/json.h"
#include "core/paths/paths.h"
#include "tabs_fixture.h"
#include "test_support.h"
#include "win/app/windows/close.h"
#include "win/wiring/loop/worker_results.h"
#include "win/content/downloads.h"
#include "win/downloads/parking.h"

namespace talvo_browser::win::downloads {
namespace {

using namespace std::chrono_literals;
using app::AppEvent;
using platform::DownloadInterruptReason;
using platform::DownloadState;
using talvo_browser::testing::LogCapture;

// Keeps the lines whose target matches exactly, in logging order, so tests can compare whole lists
// without lines from other modules getting in.
std::vector<std::string> messages_of(const LogCapture& log, std::string_view target = kLogTarget) {
  std::vector<std::string> out;
  for (const auto& line : log.lines()) {
    if (line.target == target) out.push_back(line.message);
  }
  return out;
}

// Tabs on the fake engine whose downloads go through the content views' own handlers, every
// event they post handled as the program handles worker results.
struct Downloads : ::testing::Test {
  // Declaration order matters here: f is built from data.path(), app refers into f, and loop uses
  // both. Destruction runs backwards, so the folder outlives everything that was given its path.
  talvo_browser::testing::TempDir data;
  testing::TabsFixture f{data.path()};
  app::AppState& app = f.state;
  talvo_browser::testing::AppLoop loop{f.platform.loop(), [this](platform::Event<AppEvent> e, platform::LoopControl&) {
                                         // Events of another kind in the variant are dropped; an
                                         // AppEvent goes through the same handler as in the
                                         // program.
                                         if (auto* event = std::get_if<AppEvent>(&e)) (void)app::handle_worker_result(app, *event);
                                       }};

  // The kept operations live outside the fixture, so a download still running at the end of a test
  // would carry over into the next one. The body runs before the members are destroyed, while the
  // fake platform still exists.
  ~Downloads() override { content::kept_download_ops().clear(); }

  // Starts a download in the tab's view; the record's id.
  std::uint64_t start(std::uint64_t tab, std::string url = "https://a.example/f.zip", std::int64_t total = 100) {
    // The outcome is stored in the fixture so that engine() can later report progress and states
    // for this same download.
    outcome = f.view(tab).fire_download(url, "/home/user/Downloads/f.zip", total);
    loop.pump();
    EXPECT_FALSE(app.downloads.records().empty());
    // New records go to the front, so this is the download just started even when earlier ones are
    // still listed.
    return app.downloads.records().front().id;
  }
  // Usable only after start(), since outcome is null until then; it refers to the latest download
  // fired.
  platform::fake::FakeDownload& engine() { return *outcome->download; }
  std::vector<std::string> shell() {
    std::vector<std::string> all = f.shell_messages();
    std::vector<std::string> out;
    for (std::string& m : all) {
      // The search text has an opening quote and no closing one, so it matches both
      // "downloadStarted" and "downloadDone".
      if (m.find("\"download") != std::string::npos) out.push_back(std::move(m));
    }
    return out;
  }
  static std::string shell_message(std::string_view type, std::uint64_t id) {
    return core::json::Value{{"id", id}, {"type", type}}.dump();
  }

  std::shared_ptr<platform::fake::DownloadOutcome> outcome;
};

TEST_F(Downloads, ABlankTabThatOnlyStartedTheDownloadClosesAndItsViewWaitsForTheEnd) {
  // A second tab has to be open: a blank tab that is alone stays, as the next test shows.
  const std::uint64_t page = f.open("https://a.example/");
  const std::uint64_t blank = f.open("about:blank");
  LogCapture log;
  const std::uint64_t id = start(blank);

  EXPECT_EQ(app.window.tabs.find(blank), nullptr);
  // The parked view is filed under the id of the tab that closed, which is how the end of the
  // download finds it again.
  ASSERT_TRUE(app.parked_download_views.contains(blank));
  // This reference is good only while the view is parked; the completion further down erases the
  // entry, so it is not used after that.
  const content::ContentView& parked = app.parked_download_views.at(blank).view;
  EXPECT_FALSE(parked.web->visible());
  EXPECT_TRUE(parked.web->muted());
  EXPECT_EQ(app.parked_download_views.at(blank).window, app.window.window_id);
  EXPECT_NE(app.window.tabs.find(page), nullptr);
  // The whole list is compared, so the order counts as well: the start is logged before the tab
  // closes.
  EXPECT_EQ(messages_of(log), (std::vector<std::string>{
                                  "bắt đầu tải một tệp",
                                  fmt::format("tab {} đã đóng nhưng còn đang tải tệp: giữ trang ở nền tới khi tải xong", blank),
                              }));

  engine().fire_progress(100, 100);
  engine().fire_state(DownloadState::Completed, DownloadInterruptReason::None);
  loop.pump();
  EXPECT_EQ(app.downloads.find(id)->state, "done");
  EXPECT_TRUE(app.parked_download_views.empty());
  // A completed download needs no further control, so its engine operation is let go along with
  // the view.
  EXPECT_FALSE(content::kept_download_ops().contains(id));
  EXPECT_EQ(messages_of(log).back(), "tải xong một tệp");
  // Exactly two messages: the progress report in between adds none of its own.
  EXPECT_EQ(shell(), (std::vector<std::string>{shell_message("downloadStarted", id), shell_message("downloadDone", id)}));
}

TEST_F(Downloads, TheStartingTabStaysWhenItIsAloneOrShowsAPage) {
  {
    const std::uint64_t only = f.open("about:blank");
    // The blank tab is the only one in the window here, so it stays and its view is not parked.
    start(only);
    EXPECT_NE(app.window.tabs.find(only), nullptr);
    EXPECT_TRUE(app.parked_download_views.empty());
  }
  // A link on a page: the navigation recorded the file's address, the page stays shown.
  const std::uint64_t page = f.open("https://a.example/list");
  // Puts the tab in the state a navigation leaves when it turns out to be a download: the file's
  // address, still loading, marked secure.
  app.window.tabs.update_tab(page, [](core::tabs::Tab& t) {
    t.url = "https://a.example/f.zip";
    t.loading = true;
    t.security = core::tabs::SecurityLevel::Secure;
  });
  start(page, "https://a.example/f.zip");
  const core::tabs::Tab* tab = app.window.tabs.find(page);
  ASSERT_NE(tab, nullptr);
  // The address goes back to the page the view still shows and the loading mark is cleared.
  // Security falls to Unknown, because Secure was set for the file's address and not for the list
  // page.
  EXPECT_EQ(tab->url, "https://a.example/list");
  EXPECT_FALSE(tab->loading);
  EXPECT_EQ(tab->security, core::tabs::SecurityLevel::Unknown);
}

TEST_F(Downloads, ACancelledSaveDialogLeavesNoTrace) {
  const std::uint64_t tab = f.open("https://a.example/");
  // With ask_download on, the start goes through the save dialog, and an empty pick_answer plays
  // the user cancelling it.
  app.content->ask_download = true;
  f.dialogs.pick_answer.reset();
  LogCapture log;
  // Fires the download directly because start() expects a record to exist afterwards, and here
  // there must be none.
  outcome = f.view(tab).fire_download("https://a.example/f.zip", "/home/user/Downloads/f.zip", 10);
  loop.pump();
  // One dialog was shown, which proves that the refusal came from the cancelled pick and not from
  // an earlier step.
  EXPECT_EQ(f.dialogs.save_picks.size(), 1u);
  EXPECT_FALSE(outcome->accepted);
  EXPECT_TRUE(app.downloads.records().empty());
  EXPECT_TRUE(shell().empty());
  EXPECT_TRUE(messages_of(log).empty());
}

TEST_F(Downloads, EngineStatesBecomeRecordStates) {
  struct Case {
    DownloadState state;
    DownloadInterruptReason reason;
    std::string word, error;
    // Whether the engine operation stays in kept_download_ops after the state: a pause and a
    // network failure keep it, a cancel drops it.
    bool kept;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases{
      {DownloadState::Interrupted, DownloadInterruptReason::UserPaused, "paused", "", true, {}},
      {DownloadState::Interrupted, DownloadInterruptReason::UserCanceled, "cancelled", "", false, {}},
      {DownloadState::Interrupted, DownloadInterruptReason::NetworkFailed, "failed", "Lỗi mạng", true,
       {"tải không thành công: Lỗi mạng"}},
  };
  const std::uint64_t tab = f.open("https://a.example/");
  for (const Case& c : cases) {
    // Each case gets a download of its own, so a state left by the case before cannot satisfy the
    // checks.
    const std::uint64_t id = start(tab);
    // Capturing begins after the start, which logs a line itself; otherwise the cases that expect
    // an empty list would fail.
    LogCapture log;
    engine().fire_state(c.state, c.reason);
    loop.pump();
    EXPECT_EQ(app.downloads.find(id)->state, c.word);
    EXPECT_EQ(app.downloads.find(id)->error, c.error);
    EXPECT_EQ(content::kept_download_ops().contains(id), c.kept) << c.word;
    EXPECT_EQ(messages_of(log), c.log);

    // The same word again: no notification, no line.
    app.downloads_dirty = false;
    // Built by hand and given straight to the handler, as a repeated engine report would arrive.
    // The dirty mark is cleared first so that a second change would show.
    AppEvent again{AppEvent::DownloadState{c.word, "", id, static_cast<std::uint32_t>(c.reason)}};
    app::handle_worker_result(app, again);
    EXPECT_FALSE(app.downloads_dirty);
    EXPECT_EQ(messages_of(log), c.log);
  }
  // Unknown ids change nothing.
  const std::vector<core::downloads::Download> before = app.downloads.records();
  on_download_state(app, 999, "done", 0, "");
  on_download_progress(app, 999, 5, 5);
  notify(app, 999);
  EXPECT_EQ(app.downloads.records(), before);
}

TEST_F(Downloads, ProgressMarksThePagesEachTimeTheShellAtMostEvery300MsAndNeverTheFile) {
  const std::uint64_t id = start(f.open("https://a.example/"));
  // Starting the download set marks of its own; they are cleared so that what follows comes from
  // progress alone.
  app.downloads_dirty = app.downloads_changed = app.window.ui_dirty = false;
  // Counts the 300 ms from now. With steps of 100 ms, the reports at 100 and 200 wait and the one
  // at 300 marks the shell; 400 and 500 wait again and 600 marks it.
  app.progress_pushed_at = f.clock.monotonic();
  std::vector<bool> shell_marks;
  for (int i = 1; i <= 6; ++i) {
    f.clock.advance(100);
    // Cleared in every round, so each reading shows what that one report did.
    app.downloads_changed = app.window.ui_dirty = false;
    engine().fire_progress(i * 10, 100);
    loop.pump();
    EXPECT_TRUE(app.downloads_changed);
    shell_marks.push_back(app.window.ui_dirty);
  }
  EXPECT_EQ(shell_marks, (std::vector<bool>{false, false, true, false, false, true}));
  // Received bytes do not count as a change to the saved list, so a long download does not cause
  // repeated writes.
  EXPECT_FALSE(app.downloads_dirty);
  EXPECT_EQ(app.downloads.find(id)->received, 60);
}

TEST_F(Downloads, TheListIsSavedAfterAChangeAtMostEveryThreeSecondsOrWhenForced) {
  const std::uint64_t id = start(f.open("https://a.example/"));
  const auto file = core::paths::downloads_file(app.data_dir);
  save_list(app, false);  // the start was just now
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(app.downloads_dirty);
  save_list(app, true);
  EXPECT_FALSE(app.downloads_dirty);
  ASSERT_TRUE(std::filesystem::exists(file));
  // The file holds exactly the text of saved_records(), with nothing added around it.
  EXPECT_EQ(talvo_browser::testing::read_file(file), app.downloads.saved_records());

  std::filesystem::remove(file);
  // Counted from the forced save above, this is 1 ms short of the three seconds.
  f.clock.advance(2999);
  save_list(app, false);  // nothing changed
  engine().fire_state(DownloadState::Completed, DownloadInterruptReason::None);
  loop.pump();
  // Now there is a change to save, but only 2999 ms have passed, so it has to wait.
  save_list(app, false);
  EXPECT_FALSE(std::filesystem::exists(file));
  // Exactly 3000 ms is enough. It also shows that the two calls that wrote nothing did not start
  // the wait afresh.
  f.clock.advance(1);
  save_list(app, false);
  EXPECT_NE(talvo_browser::testing::read_file(file).find("\"done\""), std::string::npos);

  // A write that fails is logged; the next change saves again.
  std::filesystem::remove(file);
  // A folder with the file's name makes the write fail on any platform, without touching
  // permissions.
  std::filesystem::create_directories(file);
  LogCapture log;
  app.downloads.remove(id);
  app.downloads_dirty = true;
  save_list(app, true);
  ASSERT_EQ(messages_of(log).size(), 1u);
  EXPECT_TRUE(messages_of(log)[0].starts_with("không lưu được danh sách tải xuống: "));
  // The mark is cleared even though the write failed, so the same failure is not repeated and
  // logged on every later call.
  EXPECT_FALSE(app.downloads_dirty);
}

TEST_F(Downloads, OpenDownloadsPagesGetTheWholeListPacedUnlessForced) {
  f.desktop.downloads = "/home/user/Tải về";
  const std::uint64_t first = f.open("https://talvo.localhost/downloads");
  const std::uint64_t second = f.open("https://talvo.localhost/downloads");
  f.open("https://a.example/");
  // Pages are picked by their address and returned in tab order; the tab on another site is left
  // out.
  EXPECT_EQ(downloads_page(app), (std::vector<std::uint64_t>{first, second}));
  const std::uint64_t id = start(f.open("https://b.example/"));
  app.downloads.records().front().is_private = true;  // listed all the same

  // Counts the scripts that carry the quoted word "downloads", the type of the list message, and
  // so how often a tab received the list.
  const auto sent = [&](std::uint64_t tab) {
    const auto& scripts = f.view(tab).scripts_run();
    return std::ranges::count_if(scripts, [](const std::string& s) { return s.find("\"downloads\"") != std::string::npos; });
  };
  refresh_pages(app, false);  // the last refresh was just now
  EXPECT_EQ(sent(first), 0);
  f.clock.advance(500);
  refresh_pages(app, false);
  EXPECT_EQ(sent(first), 1);
  EXPECT_EQ(sent(second), 1);
  // One refresh serves every open downloads page and then clears the mark, which is why the next
  // unforced call sends nothing.
  EXPECT_FALSE(app.downloads_changed);
  f.clock.advance(500);
  refresh_pages(app, false);  // nothing changed
  EXPECT_EQ(sent(first), 1);
  refresh_pages(app, true);
  EXPECT_EQ(sent(first), 2);

  const core::json::Value message = list_message(app);
  EXPECT_EQ(message["type"], "downloads");
  EXPECT_EQ(message["dir"], "/home/user/Tải về");
  EXPECT_EQ(message["now"], f.clock.now_ms());
  ASSERT_EQ(message["items"].size(), 1u);
  EXPECT_EQ(message["items"][0], core::downloads::download_json(*app.downloads.find(id)));
  // Pins the number of fields a page receives for each download; a field added to download_json
  // has to be counted here too.
  EXPECT_EQ(message["items"][0].size(), 13u);
}

TEST_F(Downloads, SavedPicturesBecomeFinishedRecords) {
  const std::uint64_t tab = f.open("https://a.example/", true, true);
  LogCapture log;
  // A saved picture has no engine download behind it: one call creates the record and finishes it,
  // so received and total are both the 1234 bytes given.
  on_image_saved(app, tab, "https://a.example/a.png", "/home/user/Downloads/a.png", 1234, true);
  // A copy, because the next save puts another record at the front and this one is still compared
  // afterwards.
  const core::downloads::Download ok = app.downloads.records().front();
  EXPECT_EQ(ok.state, "done");
  EXPECT_EQ(ok.received, 1234);
  EXPECT_EQ(ok.total, 1234);
  EXPECT_TRUE(ok.is_private);
  EXPECT_EQ(ok.tab_id, tab);

  on_image_saved(app, tab, "data:image/png;base64", "/home/user/Downloads/hình ảnh.png", 0, false);
  const core::downloads::Download failed = app.downloads.records().front();
  EXPECT_EQ(failed.state, "failed");
  EXPECT_EQ(failed.error, "Lỗi mạng");
  EXPECT_EQ(failed.url, "data:image/png;base64");
  EXPECT_NE(failed.id, ok.id);
  // The failed picture is announced as started but gets no done message; its failure shows in the
  // record and the log.
  EXPECT_EQ(shell(), (std::vector<std::string>{shell_message("downloadStarted", ok.id),
                                              shell_message("downloadDone", ok.id),
                                              shell_message("downloadStarted", failed.id)}));
  EXPECT_EQ(messages_of(log), (std::vector<std::string>{"tải xong một tệp", "tải không thành công: Lỗi mạng"}));
  EXPECT_TRUE(app.downloads_dirty);
}

TEST_F(Downloads, ParkedViewsFollowTheirWindowOrClose) {
  const std::uint64_t tab = f.open("https://a.example/");
  const std::uint64_t other = f.open("https://b.example/");
  start(tab);
  const app::WindowId remaining = f.park_window();
  // Two kinds of id are in play: the app's own window id and the id of the native window that
  // hosts the view. A move has to change both.
  const platform::WindowId remaining_native = app.windows.back().main_window->id();

  // A closed tab without a running download: its view just closes.
  app::close_tab(app, other);
  EXPECT_FALSE(app.parked_download_views.contains(other));

  app::close_tab(app, tab);
  ASSERT_TRUE(app.parked_download_views.contains(tab));
  // The parked view has left the tab's page for about:blank, while its download goes on.
  EXPECT_EQ(app.parked_download_views.at(tab).view.web->url(), "about:blank");
  move_parked_views(app, app.window.window_id, remaining);
  ASSERT_TRUE(app.parked_download_views.contains(tab));
  EXPECT_EQ(app.parked_download_views.at(tab).window, remaining);
  EXPECT_EQ(app.parked_download_views.at(tab).view.web->host_window(), remaining_native);

  // Back into the first window, which refuses.
  f.platform.recorder().fail("reparent", "không gắn được");
  LogCapture log;
  move_parked_views(app, remaining, app.window.window_id);
  // A view that cannot be moved is dropped; it does not stay filed under the window it was
  // leaving.
  EXPECT_TRUE(app.parked_download_views.empty());
  EXPECT_EQ(messages_of(log), (std::vector<std::string>{
                                  fmt::format("không giữ được trang đang tải tệp của tab {}: không gắn được", tab)}));
}

TEST_F(Downloads, AClosingWindowKeepsItsDownloadingPagesInTheWindowLeft) {
  const std::uint64_t tab = f.open("https://a.example/");
  const std::uint64_t idle = f.open("https://b.example/");
  start(tab);
  // Taken before the close, because app.window stands for the remaining window afterwards.
  const app::WindowId closing = app.window.window_id;
  const app::WindowId remaining = f.park_window();
  const platform::WindowId remaining_native = app.windows.back().main_window->id();

  // Closing the window runs both steps at once: the tab with a running download is parked, then
  // moved to the window that is left. The idle tab's view is not kept.
  multiwin::close_window(app, closing);
  ASSERT_EQ(app.window.window_id, remaining);
  EXPECT_FALSE(app.parked_download_views.contains(idle));
  ASSERT_TRUE(app.parked_download_views.contains(tab));
  EXPECT_EQ(app.parked_download_views.at(tab).window, remaining);
  EXPECT_EQ(app.parked_download_views.at(tab).view.web->host_window(), remaining_native);
}

TEST(DefaultFolder, TheSettingWinsUnlessItIsBlank) {
  platform::fake::FakeDesktop desktop;
  desktop.downloads = "/home/u/Downloads";
  EXPECT_EQ(default_folder(desktop, ""), "/home/u/Downloads");
  // The ideographic space U+3000 counts as blank too, so trimming ASCII spaces alone would not be
  // enough.
  EXPECT_EQ(default_folder(desktop, " \t\u3000"), "/home/u/Downloads");
  // A setting with any visible character is returned as written, with its outer spaces; blankness
  // is tested but nothing is trimmed.
  EXPECT_EQ(default_folder(desktop, "  /srv/tải về "), "  /srv/tải về ");
  desktop.downloads.clear();
  EXPECT_EQ(default_folder(desktop, " "), "");
}

}  // namespace
}  // namespace talvo_browser::win::downloads
