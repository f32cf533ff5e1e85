/*
 * Tests saving a media file in two halves. The Transfer tests run save_thread with the real client
 * against a loopback server and check the posted events, the part file and the target. The Saves
 * tests stay on the UI side: on_media_found offers a file, start creates the download record and a
 * named thread, and on_media_saving is called by hand with the events a transfer would post. The
 * cancel flag links the halves: the transfer polls it to stop, and the UI reads it to tell a
 * cancel from a failure.
 */
#include "win/mediasave/mediasave.h"

#include <gtest/gtest.h>

#include <map>

#include "tabs_fixture.h"
#include "content/posted_events.h"
#include "loopback_server.h"
#include "platform/fake/fake_system.h"
#include "test_support.h"

namespace talvo_browser::win::mediasave {
namespace {

namespace fs = std::filesystem;
using talvo_browser::testing::LogCapture;
using talvo_browser::testing::LoopbackServer;

// Answers for the hosts of the tests' pages.
struct StubResolver final : core::linkcard::Resolver {
  std::map<std::string, std::vector<std::string>> hosts{{"public.example", {"93.184.216.34"}},
                                                        {"router.lan", {"192.168.1.1"}}};
  std::optional<std::vector<std::string>> resolve(const std::string& host, std::uint16_t) const override {
    auto it = hosts.find(host);
    if (it == hosts.end()) return std::nullopt;
    return it->second;
  }
};

// The default page is on a host with a private address. The loopback server is not public, so a
// page from a public host would be refused it and the successful transfers below would fail.
constexpr std::string_view kPrivatePage = "http://router.lan/tv";

std::vector<std::string> warnings(const LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& line : log.lines()) {
    if (line.target == kLogTarget && line.level == core::log::Level::Warn) out.push_back(line.message);
  }
  return out;
}

// The real client against the loopback server, into a fresh folder.
struct Transfer : ::testing::Test {
  talvo_browser::testing::TempDir dir;
  testing::PostedEvents posted;
  // Order matters here: network takes the address of resolver, and server is built from body, so
  // both must be declared first.
  StubResolver resolver;
  MediaNetwork network{&resolver};
  std::string body = std::string(600 * 1024, 'v');
  LoopbackServer server{{
      {"/clip.mp4", {.content_type = "video/mp4", .body = body}},
      {"/gone.mp4", {.content_type = "text/html", .body = "no", .status = 404}},
      {"/open.mp4", {.content_type = "video/mp4", .body = body, .framing = LoopbackServer::Framing::Close}},
      {"/empty.mp4", {.content_type = "video/mp4", .body = ""}},
      {"/slow.mp4", {.content_type = "video/mp4", .body = body, .piece = 64 * 1024, .pause_ms = 120}},
      {"/stall.mp4", {.content_type = "video/mp4", .body = body, .stall_after = 1024}},
  }};

  MediaJob job(const std::string& path, fs::path target, std::string page = std::string(kPrivatePage)) {
    return MediaJob{posted.proxy(), nullptr, server.url(path), std::move(page), std::move(target),
                    std::make_shared<std::atomic<bool>>(false), 4, false};
  }
  // The job's events, the final one last.
  std::vector<app::AppEvent::MediaSaving> run(const MediaJob& j) {
    // Runs the thread's function on the test's own thread, so the final event is posted by the
    // time it returns. Taking the events empties the list, which lets a test run several jobs.
    save_thread(j, network);
    return posted.take_of<app::AppEvent::MediaSaving>();
  }
};

TEST_F(Transfer, AFileArrivesWholeThroughItsPartFile) {
  const fs::path target = dir / "clip.mp4";
  const auto events = run(job("/clip.mp4", target));
  ASSERT_FALSE(events.empty());
  const auto& last = events.back();
  EXPECT_EQ(last.state, kDone);
  EXPECT_EQ(last.received, body.size());
  EXPECT_EQ(last.total, body.size());
  EXPECT_EQ(last.text, target.string());
  // Within 250 ms: the final event alone.
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(talvo_browser::testing::read_file(target), body);
  EXPECT_FALSE(fs::exists(part_path(target)));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The page address is cut to its origin: the path /tv is not sent along.
  EXPECT_EQ(requests[0].headers.at("referer"), "http://router.lan/");
  EXPECT_FALSE(requests[0].headers.contains("user-agent"));
}

TEST_F(Transfer, FailuresLeaveNoFileBehind) {
  struct Case {
    std::string path;
    std::string warning;  // the start of the WARN line; empty: none
    std::uint64_t total;
  };
  // A 404 is logged as a warning; a successful answer with an empty body also fails, but without
  // one.
  for (const Case& c : {Case{"/gone.mp4", "không tải được tệp media: ", 0},
                        Case{"/empty.mp4", "", 0}}) {
    LogCapture log;
    // Dropping the slash keeps the file directly in dir, as xgone.mp4; with it the name would
    // point into a folder x that is not there.
    const fs::path target = dir / ("x" + c.path.substr(1));  // in a folder that exists
    const auto events = run(job(c.path, target));
    ASSERT_EQ(events.size(), 1u) << c.path;
    EXPECT_EQ(events[0].state, kFailed) << c.path;
    EXPECT_EQ(events[0].total, c.total) << c.path;
    EXPECT_FALSE(fs::exists(target)) << c.path;
    EXPECT_FALSE(fs::exists(part_path(target))) << c.path;
    const auto warned = warnings(log);
    if (c.warning.empty()) {
      EXPECT_TRUE(warned.empty()) << c.path;
    } else {
      ASSERT_EQ(warned.size(), 1u) << c.path;
      EXPECT_TRUE(warned[0].starts_with(c.warning)) << warned[0];
    }
  }
}

TEST_F(Transfer, NoLengthMeansTotalZeroUntilTheEnd) {
  const auto events = run(job("/open.mp4", dir / "open.mp4"));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().state, kDone);
  // The server marks the end by closing the connection, so the size stays unknown even in the
  // final event; received carries it.
  EXPECT_EQ(events.back().total, 0u);
  EXPECT_EQ(events.back().received, body.size());
}

TEST_F(Transfer, ASlowBodyReportsProgressAndAStallFails) {
  // Ten pieces 120 ms apart: progress at most every 250 ms, each with the bytes so far.
  const auto events = run(job("/slow.mp4", dir / "slow.mp4"));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.back().state, kDone);
  std::uint64_t before = 0;
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].state, kProgress);
    EXPECT_GT(events[i].received, before);
    EXPECT_EQ(events[i].total, body.size());
    before = events[i].received;
  }
  // The whole body takes longer than the stall limit, and that is fine; a pause that long is not.
  network.stall = std::chrono::seconds(1);
  // 600 KiB in pieces of 64 KiB make ten pieces, over a second with the pauses, yet no single
  // pause of 120 ms comes near the limit. The stalled file stops after 1024 bytes and runs into
  // it.
  EXPECT_EQ(run(job("/slow.mp4", dir / "slow2.mp4")).back().state, kDone);
  LogCapture log;
  const fs::path stalled = dir / "stall.mp4";
  EXPECT_EQ(run(job("/stall.mp4", stalled)).back().state, kFailed);
  EXPECT_FALSE(fs::exists(part_path(stalled)));
  const auto warned = warnings(log);
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_TRUE(warned[0].starts_with("tải tệp media bị ngắt: ")) << warned[0];
}

TEST_F(Transfer, ACancelStopsAtTheNextPieceAndDeletesThePart) {
  MediaJob j = job("/slow.mp4", dir / "c.mp4");
  // The lambda holds its own reference to the shared flag. 200 ms falls inside a body that takes
  // over a second. The thread is joined before the checks because destroying a joinable thread
  // ends the program.
  std::thread raise([flag = j.cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    flag->store(true);
  });
  const auto events = run(j);
  raise.join();
  // At this level a cancel looks like a failure; on_media_saving tells the two apart by the flag.
  EXPECT_EQ(events.back().state, kFailed);
  EXPECT_LT(events.back().received, body.size());
  EXPECT_FALSE(fs::exists(dir / "c.mp4"));
  EXPECT_FALSE(fs::exists(part_path(dir / "c.mp4")));
}

TEST_F(Transfer, APublicPageReachesOnlyPublicAddresses) {
  // A public page is refused the loopback server, and a page text that is no address gets the same
  // strict treatment.
  for (const auto& [page, done] : std::vector<std::pair<std::string, bool>>{
           {"https://public.example/watch", false}, {"not an address", false}, {std::string(kPrivatePage), true}}) {
    const fs::path target = dir / "rule.mp4";
    EXPECT_EQ(run(job("/clip.mp4", target, page)).back().state == kDone, done) << page;
    // A leftover file would make a later run fail because the name is taken.
    fs::remove(target);
  }
}

TEST_F(Transfer, AnUnchosenTargetIsNeverReplacedAChosenOneIs) {
  const fs::path taken = dir / "taken.mp4";
  talvo_browser::testing::write_file(taken, "mine");
  EXPECT_EQ(run(job("/clip.mp4", taken)).back().state, kFailed);
  EXPECT_EQ(talvo_browser::testing::read_file(taken), "mine");
  EXPECT_FALSE(fs::exists(part_path(taken)));
  MediaJob chosen = job("/clip.mp4", taken);
  // With chosen set the existing file may be replaced; without it the same job failed and left the
  // file alone.
  chosen.chosen = true;
  EXPECT_EQ(run(chosen).back().state, kDone);
  EXPECT_EQ(talvo_browser::testing::read_file(taken), body);
}

TEST(MediaNames, PartPathAndContentLength) {
  EXPECT_EQ(part_path("/d/video.mp4"), fs::path("/d/video.mp4.part"));
  EXPECT_EQ(part_path("/d/video"), fs::path("/d/video..part"));
  // The whole text must be one signed number: a leading plus is fine, while a space, a trailing
  // letter or a bare sign gives 0. So does a value outside the int64 range, such as one above
  // INT64_MAX.
  for (const auto& [text, want] : std::vector<std::pair<std::string, std::int64_t>>{
           {"123", 123}, {"+7", 7}, {"-3", -3}, {"", 0}, {"12a", 0}, {" 5", 0}, {"+", 0},
           {"9223372036854775807", INT64_MAX}, {"9223372036854775808", 0}, {"-9223372036854775808", INT64_MIN}}) {
    EXPECT_EQ(content_length(text), want) << text;
  }
}

// The UI side on the fake platform: the record, the target, the cancel flag, the events.
struct Saves : ::testing::Test {
  talvo_browser::testing::TempDir folder;
  testing::TabsFixture f;
  app::AppState& app = f.state;
  std::uint64_t tab = f.open("https://site.example/watch");

  // start ignores an address the tab was not offered, so one clip is reported here first.
  // Downloads go to a temporary folder.
  Saves() {
    app.settings.download_dir = folder.path().string();
    core::ipc::ContentMsg::MediaFound report;
    report.url = "https://cdn.example/v/clip.mp4";
    report.kind = "video";
    on_media_found(app, tab, report);
  }
};

TEST_F(Saves, SavingTwiceGivesTwoNamesAndTheEventsDriveTheRecord) {
  ASSERT_EQ(app.window.tabs.find(tab)->media_files.size(), 1u);
  LogCapture log;
  start(app, tab, "https://cdn.example/v/clip.mp4");
  start(app, tab, "https://cdn.example/v/clip.mp4");
  start(app, tab, "https://cdn.example/v/other.mp4");  // not offered
  start(app, 999, "https://cdn.example/v/clip.mp4");
  // Four calls, two records: an address not offered and a tab that does not exist add nothing. The
  // newest record comes first, which is why index 0 is the second save.
  ASSERT_EQ(app.downloads.records().size(), 2u);
  EXPECT_EQ(f.threads.names(), (std::vector<std::string>{"media-save", "media-save"}));
  const auto& second = app.downloads.records()[0];
  const auto& first = app.downloads.records()[1];
  EXPECT_EQ(first.path, (folder / "clip.mp4").string());
  EXPECT_EQ(second.path, (folder / "clip (1).mp4").string());
  EXPECT_EQ(first.state, "progress");
  EXPECT_EQ(app.media_saves.size(), 2u);
  std::vector<std::string> infos;
  for (const auto& line : log.lines()) {
    if (line.target == kLogTarget) infos.push_back(line.message);
  }
  EXPECT_EQ(infos, (std::vector<std::string>(2, fmt::format("lưu tệp video của tab {}", tab))));

  const std::uint64_t a = first.id;
  const std::uint64_t b = second.id;
  on_media_saving(app, a, 10, 0, kProgress, "");
  EXPECT_EQ(app.downloads.find(a)->received, 10);
  // With no total known, a finished save takes the received count, 50, as its size.
  on_media_saving(app, a, 50, 0, kDone, first.path);
  EXPECT_EQ(app.downloads.find(a)->state, "done");
  EXPECT_EQ(app.downloads.find(a)->total, 50);
  // A raised flag makes a failed end a cancel; the entry goes with the final event.
  app.media_saves.at(b).cancel->store(true);
  on_media_saving(app, b, 5, 0, kFailed, second.path);
  EXPECT_EQ(app.downloads.find(b)->state, "cancelled");
  EXPECT_TRUE(app.media_saves.empty());
  // With no entry a failed end is a network failure.
  on_media_saving(app, a, 0, 0, kFailed, "");
  EXPECT_EQ(app.downloads.find(a)->state, "failed");
  EXPECT_EQ(app.downloads.find(a)->error, "Lỗi mạng");
}

TEST_F(Saves, AskingFirstAndARefusedThread) {
  app.settings.ask_download = true;
  start(app, tab, "https://cdn.example/v/clip.mp4");  // the dialog is cancelled
  EXPECT_TRUE(app.downloads.records().empty());
  ASSERT_EQ(f.dialogs.save_picks.size(), 1u);

  app.settings.ask_download = false;
  // A thread that cannot start leaves its record behind, marked failed, but no entry in
  // media_saves, as no final event would come to remove it.
  f.threads.refuse = "không đủ tài nguyên";
  LogCapture log;
  start(app, tab, "https://cdn.example/v/clip.mp4");
  ASSERT_EQ(app.downloads.records().size(), 1u);
  EXPECT_EQ(app.downloads.records()[0].state, "failed");
  EXPECT_TRUE(app.media_saves.empty());
}

TEST_F(Saves, OffersFollowTheSetting) {
  app.settings.media_download = false;
  core::ipc::ContentMsg::MediaFound report;
  report.url = "https://cdn.example/v/song.mp3";
  report.kind = "audio";
  on_media_found(app, tab, report);
  // Still the one clip from the constructor: with the setting off a find is dropped. The same
  // report is added once the setting is on.
  EXPECT_EQ(app.window.tabs.find(tab)->media_files.size(), 1u);
  app.settings.media_download = true;
  app.window.ui_dirty = false;
  on_media_found(app, tab, report);
  EXPECT_EQ(app.window.tabs.find(tab)->media_files.size(), 2u);
  EXPECT_TRUE(app.window.ui_dirty);
}

}  // namespace
}  // namespace talvo_browser::win::mediasave
