/*
 * Sends the download commands by record id and word and checks where each one lands: the list of
 * records, the calls reaching the fake engine, and the desktop and dialog fakes. Engine downloads
 * start through a tab's view, and the loop is pumped before their records are read; finished and
 * failed records are added directly. What a command does follows the record's state and what made
 * it: an engine operation, a picture saver or a media saver. Kept engine operations live outside
 * the fixture and are cleared after each test.
 */
#include "win/downloads/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tabs_fixture.h"
#include "app_loop.h"
#include "core/json/json.h"
#include "core/omnibox.h"
#include "test_support.h"
#include "win/app/tabs/tabs.h"
#include "win/wiring/loop/worker_results.h"
#include "win/commands/commands.h"
#include "win/content/downloads.h"

namespace talvo_browser::win::downloads {
namespace {

namespace fs = std::filesystem;
using app::AppEvent;
using platform::DownloadInterruptReason;
using platform::DownloadState;
using platform::MessageAnswer;

// Tabs on the fake engine whose downloads go through the content views' own handlers, and
// finished records whose files are in a temporary folder.
struct Commands : ::testing::Test {
  // Members are built in the order written and later ones use earlier ones: f needs the data
  // folder, app refers into f, the loop runs on f's platform and tab is opened through f. Moving
  // one up would use a member not yet built.
  talvo_browser::testing::TempDir data;
  talvo_browser::testing::TempDir files;
  testing::TabsFixture f{data.path()};
  app::AppState& app = f.state;
  talvo_browser::testing::AppLoop loop{f.platform.loop(), [this](platform::Event<AppEvent> e, platform::LoopControl&) {
                                         if (auto* event = std::get_if<AppEvent>(&e)) (void)app::handle_worker_result(app, *event);
                                       }};
  std::uint64_t tab = f.open("https://a.example/page");

  // The kept operations are held behind a free function, so without this they would live on into
  // the next test.
  ~Commands() override { content::kept_download_ops().clear(); }

  // An engine download of the tab, running.
  std::uint64_t start(std::uint64_t in_tab, std::string url = "https://a.example/f.zip") {
    outcome = f.view(in_tab).fire_download(url, (files / "f.zip").string(), 100);
    loop.pump();
    // The newest record stands at the front, so this is the download just started, once the pump
    // has delivered what it posted.
    return app.downloads.records().front().id;
  }
  // A finished record of a file in the folder, made when `present`.
  std::uint64_t finished(const std::string& name, bool present = true, std::string_view state = "done") {
    // Ids come from the counter the content views have for their downloads, so these records and
    // engine ones in the same test do not clash.
    const std::uint64_t id = content::next_download_id();
    const fs::path path = files / name;
    if (present) talvo_browser::testing::write_file(path, "x");
    app.downloads.add(id, "https://a.example/" + name, path.string(), 1, 1, tab);
    // The state is set in a second step because it applies to a record already in the list.
    app.downloads.set_state(id, state, state == "failed" ? 12 : 0, path.string(), 2);
    return id;
  }
  std::vector<std::string> engine_calls() {
    std::vector<std::string> out;
    for (const std::string& call : f.platform.recorder().calls()) {
      if (call.starts_with("download ")) out.push_back(call);
    }
    return out;
  }
  // Refers to the download of the last start(); before a first start() there is no outcome to
  // read.
  platform::fake::FakeDownload& engine() { return *outcome->download; }

  std::shared_ptr<platform::fake::DownloadOutcome> outcome;
};

TEST_F(Commands, RemoveCancelsARunningDownloadDropsTheRecordAndLetsItsParkedViewGo) {
  const std::uint64_t other = f.open("https://b.example/");
  const std::uint64_t id = start(other);
  app::close_tab(app, other);
  // The running download keeps the closed tab's view alive in this map. Removing the record must
  // end that, or the view would stay with nothing left to wait for.
  ASSERT_TRUE(app.parked_download_views.contains(other));
  download_action(app, id, "remove");
  EXPECT_EQ(app.downloads.find(id), nullptr);
  EXPECT_FALSE(content::kept_download_ops().contains(id));
  ASSERT_FALSE(engine_calls().empty());
  EXPECT_TRUE(engine_calls().back().ends_with(" cancel")) << engine_calls().back();
  EXPECT_TRUE(app.parked_download_views.empty());
  // A finished one goes from the list and stays on the disk.
  const std::uint64_t done = finished("kept.pdf");
  download_action(app, done, "remove");
  EXPECT_EQ(app.downloads.find(done), nullptr);
  EXPECT_TRUE(fs::exists(files / "kept.pdf"));
}

TEST_F(Commands, PauseResumeCancelAndRetryByState) {
  const std::uint64_t id = start(tab);
  download_action(app, id, "pause");
  EXPECT_EQ(app.downloads.find(id)->state, "paused");
  download_action(app, id, "retry");  // not while active
  // A retry drops the old record, so finding it still there shows that the paused download was
  // left alone.
  EXPECT_NE(app.downloads.find(id), nullptr);
  download_action(app, id, "resume");
  EXPECT_EQ(app.downloads.find(id)->state, "progress");

  // A resume the engine cannot do turns into a retry: the record goes, the tab fetches again.
  app.downloads.set_state(id, "paused", 0, {}, 5);
  // The record says paused while the engine reports a download in progress with no interrupt
  // reason, so the two disagree and the engine has nothing to resume.
  engine().fire_state(DownloadState::InProgress, DownloadInterruptReason::None);
  download_action(app, id, "resume");
  EXPECT_EQ(app.downloads.find(id), nullptr);
  EXPECT_EQ(f.view(tab).url(), "https://a.example/f.zip");

  // A cancel with no operation kept still marks an active record cancelled.
  const std::uint64_t orphan = content::next_download_id();
  app.downloads.add(orphan, "https://a.example/o.zip", "", 0, 1, tab);
  download_action(app, orphan, "cancel");
  // This record never went through the engine, so no engine event will settle it; the command has
  // to change the state itself.
  EXPECT_EQ(app.downloads.find(orphan)->state, "cancelled");

  // A failed one is fetched again; unknown ids and words do nothing.
  const std::uint64_t failed = finished("g.zip", false, "failed");
  (void)f.view(tab).navigate("https://a.example/page");
  download_action(app, failed, "retry");
  EXPECT_EQ(app.downloads.find(failed), nullptr);
  EXPECT_EQ(f.view(tab).url(), "https://a.example/g.zip");
  // A full copy of the list, so the comparison below would catch a changed field as well as an
  // added or dropped record.
  const auto before = app.downloads.records();
  download_action(app, 999999, "retry");
  download_action(app, orphan, "explode");
  EXPECT_EQ(app.downloads.records(), before);
}

TEST_F(Commands, AMediaSaveTakesOnlyCancel) {
  const std::uint64_t id = content::next_download_id();
  app.downloads.add(id, "https://a.example/v.mp4", (files / "v.mp4").string(), 0, 1, tab);
  auto flag = std::make_shared<std::atomic<bool>>(false);
  // A running media save has no engine operation, just this entry with a flag shared with its
  // worker. The entry is what makes the commands treat the record differently.
  app.media_saves[id] = mediasave::RunningSave{flag, files / "v.mp4"};
  // False means the word was not taken; the flag checked after both calls shows that neither was
  // mistaken for a cancel.
  EXPECT_FALSE(control_download(app, id, "pause"));
  EXPECT_FALSE(control_download(app, id, "resume"));
  EXPECT_FALSE(flag->load());
  download_action(app, id, "cancel");
  EXPECT_TRUE(flag->load());
  // The worker's final event settles the record, not the command.
  EXPECT_EQ(app.downloads.find(id)->state, "progress");
}

TEST_F(Commands, OpeningAndShowingFiles) {
  platform::fake::FakeDesktop& desktop = f.desktop;
  platform::fake::FakeDialogs& dialogs = f.dialogs;
  const std::uint64_t setup = finished("setup.exe");
  // Answers are used in order: the first open is refused, the second allowed.
  dialogs.answers = {MessageAnswer::No, MessageAnswer::Yes};
  download_action(app, setup, "open");
  EXPECT_TRUE(desktop.opened.empty());
  download_action(app, setup, "open");
  EXPECT_EQ(desktop.opened, std::vector<std::string>{(files / "setup.exe").string()});
  // Two boxes for two opens: the question comes again each time for a program file.
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[0].caption, "Mở tệp tải về");
  EXPECT_EQ(dialogs.boxes[0].text,
            "“setup.exe” là tệp chương trình, có thể chạy lệnh trên máy tính của bạn.\n\nChỉ mở nếu bạn tin trang web "
            "đã cung cấp nó. Mở tệp này?");

  desktop.opened.clear();
  const std::uint64_t pdf = finished("report.pdf");
  download_action(app, pdf, "open");
  download_action(app, pdf, "show");
  EXPECT_EQ(desktop.opened, std::vector<std::string>{(files / "report.pdf").string()});
  EXPECT_EQ(desktop.shown, std::vector<std::string>{(files / "report.pdf").string()});
  // The count is still two, so the PDF was opened and shown without a question.
  EXPECT_EQ(dialogs.boxes.size(), 2u);

  // Still downloading: open does nothing; show of a failed one whose file is absent opens its folder.
  desktop.opened.clear();
  desktop.shown.clear();
  const std::uint64_t running = start(tab);
  download_action(app, running, "open");
  const std::uint64_t failed = finished("lost.zip", false, "failed");
  download_action(app, failed, "show");
  // The one entry is the folder of lost.zip, which also shows that opening the running download
  // added nothing.
  EXPECT_EQ(desktop.opened, std::vector<std::string>{files.path().string()});
  EXPECT_TRUE(desktop.shown.empty());

  // A finished file gone from the disk: marked missing, nothing opened.
  fs::remove(files / "report.pdf");
  desktop.opened.clear();
  download_action(app, pdf, "open");
  EXPECT_TRUE(app.downloads.find(pdf)->missing);
  EXPECT_TRUE(desktop.opened.empty());
}

TEST_F(Commands, ListCommandsAndTheFolder) {
  const std::uint64_t running = start(tab);
  const std::uint64_t done = finished("a.pdf");
  const std::uint64_t failed = finished("b.pdf", false, "failed");
  downloads_menu(app, "clear");
  EXPECT_EQ(app.downloads.records().size(), 3u);
  // clear takes the finished record out of the recent ones but keeps it in the list of three;
  // clearAll below drops the finished and failed records and leaves the running one.
  EXPECT_FALSE(app.downloads.find(done)->recent);
  EXPECT_TRUE(app.downloads.find(running)->recent);
  downloads_menu(app, "clearAll");
  ASSERT_EQ(app.downloads.records().size(), 1u);
  EXPECT_EQ(app.downloads.records()[0].id, running);
  EXPECT_EQ(app.downloads.find(failed), nullptr);

  f.desktop.downloads = files / "Tải về";
  fs::create_directories(f.desktop.downloads);
  downloads_menu(app, "folder");
  EXPECT_EQ(f.desktop.opened, std::vector<std::string>{f.desktop.downloads.string()});
  downloads_menu(app, "page");
  EXPECT_EQ(core::omnibox::internal_page_name(app.window.tabs.find(*app.window.tabs.active())->url), "downloads");

  app.settings.download_dir = "/srv/old";
  // With true the setting is emptied and no picker appears; with false the user is asked.
  pick_download_dir(app, true);
  EXPECT_EQ(app.settings.download_dir, "");
  EXPECT_TRUE(f.dialogs.folder_picks.empty());
  const fs::path chosen = files / "mới";
  fs::create_directories(chosen);
  f.dialogs.pick_answer = chosen.string();
  pick_download_dir(app, false);
  ASSERT_EQ(f.dialogs.folder_picks.size(), 1u);
  EXPECT_EQ(f.dialogs.folder_picks[0].title, "Chọn thư mục lưu tệp tải xuống");
  // The setting was emptied above, so the picker starts in the desktop's own downloads folder.
  EXPECT_EQ(f.dialogs.folder_picks[0].start_folder, f.desktop.downloads.string());
  EXPECT_EQ(app.settings.download_dir, chosen.string());
  // No answer stands for a closed picker: the folder chosen before must stay and not be emptied.
  f.dialogs.pick_answer.reset();
  pick_download_dir(app, false);
  EXPECT_EQ(app.settings.download_dir, chosen.string());
}

TEST_F(Commands, TheListRequestLooksAtTheFilesAndReachesEveryPage) {
  const std::uint64_t here = finished("here.pdf");
  const std::uint64_t gone = finished("gone.pdf", false);
  const std::uint64_t page = f.open("https://talvo.localhost/downloads");
  const std::uint64_t second = f.open("https://talvo.localhost/downloads");
  // The lists each page got since the mark.
  std::map<std::uint64_t, std::size_t> mark;
  const auto lists_since = [&](std::uint64_t t) {
    // The scripts run on a page are kept in order, so the mark is an index and the count starts
    // from there.
    const auto& scripts = f.view(t).scripts_run();
    return std::count_if(scripts.begin() + static_cast<std::ptrdiff_t>(mark[t]), scripts.end(),
                         [](const std::string& s) { return s.find("\"type\":\"downloads\"") != std::string::npos; });
  };
  // Set after the pages are open and again before the second request, so lists sent earlier are
  // not counted.
  const auto set_mark = [&] {
    for (std::uint64_t t : {page, second}) mark[t] = f.view(t).scripts_run().size();
  };
  set_mark();
  on_downloads_request(app, std::nullopt);
  EXPECT_FALSE(app.downloads.find(here)->missing);
  // The record was made as done with no file behind it; the request is what looks at the disk and
  // marks it.
  EXPECT_TRUE(app.downloads.find(gone)->missing);
  EXPECT_EQ(lists_since(page), 1);
  EXPECT_EQ(lists_since(second), 1);
  // A page's own request is answered to that page alone.
  set_mark();
  on_downloads_request(app, page);
  EXPECT_EQ(lists_since(page), 1);
  EXPECT_EQ(lists_since(second), 0);
}

TEST_F(Commands, RetryGoesBackToWhatMadeTheRecord) {
  // An engine download from a private tab is not fetched again in a normal one.
  const std::uint64_t secret = f.open("https://s.example/", true, true);
  const std::uint64_t id = start(secret, "https://s.example/x.zip");
  // The interruption turns the running download into one that can be retried, once the pump has
  // delivered it.
  engine().fire_state(DownloadState::Interrupted, DownloadInterruptReason::NetworkFailed);
  loop.pump();
  // A normal tab is made active first, so a retry that simply used the active tab would load the
  // private address there and fail the checks below.
  app::activate_tab(app, tab);
  const std::size_t tabs = app.window.tabs.tabs().size();
  download_action(app, id, "retry");
  ASSERT_EQ(app.window.tabs.tabs().size(), tabs + 1);
  const core::tabs::Tab& opened = app.window.tabs.tabs().back();
  EXPECT_TRUE(opened.incognito);
  EXPECT_EQ(opened.url, "https://s.example/x.zip");
  EXPECT_NE(f.view(tab).url(), "https://s.example/x.zip");

  // A saved picture or media file runs its saver again.
  const std::uint64_t picture = finished("p.png", false, "failed");
  // own_saves tells which saver made a record. Retry reads it to start that saver again instead of
  // sending the tab to the address.
  app.own_saves[picture] = app::OwnSave::Picture;
  const std::uint64_t media = finished("v.mp4", false, "failed");
  app.own_saves[media] = app::OwnSave::Video;
  f.threads.started.clear();
  download_action(app, picture, "retry");
  download_action(app, media, "retry");
  // The threads are told apart by name and stand in the order of the two retries.
  ASSERT_EQ(f.threads.started.size(), 2u);
  EXPECT_EQ(f.threads.started[0].name, "image-save");
  EXPECT_EQ(f.threads.started[1].name, "media-save");
  // The video was retried last, so its new record is at the front. The single media_saves entry is
  // the video's; the picture adds none.
  EXPECT_EQ(app.downloads.records().front().url, "https://a.example/v.mp4");
  EXPECT_EQ(app.media_saves.size(), 1u);
  // Neither retry moved the tab, unlike the retry of a failed engine download.
  EXPECT_EQ(f.view(tab).url(), "https://a.example/page");
}

}  // namespace
}  // namespace talvo_browser::win::downloads
