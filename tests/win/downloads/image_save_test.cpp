/*
 * Checks how a picture from a page is saved. The first group of tests runs image_thread() for real
 * against a loopback server and compares the file, the one ImageSaved event it posts and the
 * warnings in the log. The second group stays a step earlier, at save_image(), with fake dialogs
 * and threads, so nothing is fetched and only the decision to ask, start a thread or record a
 * failure is seen.
 */
#include "win/downloads/image_save.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "app_state_fixture.h"
#include "content/posted_events.h"
#include "loopback_server.h"
#include "platform/fake/fake_system.h"
#include "test_support.h"
#include "win/downloads/lifecycle.h"

namespace talvo_browser::win::downloads {
namespace {

namespace fs = std::filesystem;
using talvo_browser::testing::LoopbackServer;
using talvo_browser::testing::LogCapture;

// Just enough of each format for its kind to be told from the first bytes; the rest is filler.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
// A hex escape takes in every hex digit that follows, so it matters that the text after \xE0
// starts with j.
const std::string kJpeg = "\xFF\xD8\xFF\xE0jpeg";
// The length is required: the text has zero bytes in it, and without the 16 the string would end
// at the first of them.
const std::string kWebp("RIFF\x10\0\0\0WEBPVP8 ", 16);

// Only warnings under the downloads target count, so lines from other parts cannot disturb the
// exact counts below.
std::vector<std::string> warnings(const LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& line : log.lines()) {
    if (line.target == kLogTarget && line.level == core::log::Level::Warn) out.push_back(line.message);
  }
  return out;
}

// The real client against the loopback server, into a fresh folder.
struct ImageThread : ::testing::Test {
  talvo_browser::testing::TempDir dir;
  // Not created here. The saver makes it when it has something to write, and a test below relies
  // on it being absent after failures.
  fs::path folder = dir / "Tải về";
  platform::fake::FakeDesktop desktop;
  testing::PostedEvents posted;
  // Declared types and bodies disagree on purpose: /a/photo.png claims PNG and delivers JPEG
  // bytes, and /pic claims no picture type at all.
  LoopbackServer server{{
      {"/a/photo.png", {.content_type = "image/png", .body = kJpeg}},
      {"/pic", {.content_type = "application/octet-stream", .body = kWebp}},
      {"/name.png", {.content_type = "image/png", .body = kPng}},
      {"/gone.png", {.content_type = "text/html", .body = "no", .status = 404}},
      {"/moved", LoopbackServer::redirect("/name.png")},
  }};

  app::AppEvent::ImageSaved run(std::string url, std::string page = "https://site.example/a/b?c",
                                std::optional<fs::path> chosen = std::nullopt) {
    // Runs on the calling thread, so the event is already posted when the call returns. The 5 is
    // the view id that must come back in the event.
    image_thread(ImageJob{posted.proxy(), &desktop, std::move(url), std::move(page), folder, std::move(chosen), 5});
    std::vector<app::AppEvent::ImageSaved> saved = posted.take_of<app::AppEvent::ImageSaved>();
    EXPECT_EQ(saved.size(), 1u);
    // An empty result stands in when no event came, so the failed expectation above is reported
    // without indexing an empty list.
    return saved.empty() ? app::AppEvent::ImageSaved{} : saved[0];
  }
};

// The stem comes from the address asked for and the extension from the bytes: photo.png holding a
// JPEG becomes photo.jpg, /pic gains .webp, and /moved keeps its own name although the redirect
// ends at name.png. A data address has no name, so a fixed one is used.
TEST_F(ImageThread, TheNameComesFromTheAddressAndTheBytes) {
  struct Case {
    std::string url;
    std::string name;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {"data:image/png;base64,iVBORw0KGgpyZXN0", "hình ảnh.png", kPng},
      {server.url("/pic"), "pic.webp", kWebp},
      {server.url("/a/photo.png"), "photo.jpg", kJpeg},
      {server.url("/moved"), "moved.png", kPng},
  };
  for (const Case& c : cases) {
    const auto saved = run(c.url);
    EXPECT_TRUE(saved.ok) << c.url;
    EXPECT_EQ(saved.path, (folder / c.name).string());
    EXPECT_EQ(saved.size, c.bytes.size());
    EXPECT_EQ(saved.view, 5u);
    EXPECT_EQ(talvo_browser::testing::read_file(folder / c.name), c.bytes);
  }
  // The data address travels back without its bytes, and was never fetched.
  EXPECT_EQ(run("data:image/png;base64,iVBORw0KGgpyZXN0").url, "data:image/png;base64");
  // One for /pic, one for /a/photo.png and two for /moved make four; the data address, run twice,
  // adds none.
  EXPECT_EQ(server.requests().size(), 4u);  // the redirect is two
  EXPECT_EQ(desktop.attributes.at((folder / "pic.webp").string()).at("user.xdg.origin.url"), server.url("/pic"));
}

TEST_F(ImageThread, AFailedFetchWritesNothing) {
  struct Case {
    std::string url;
    std::string warning_start;
  };
  const std::vector<Case> cases{
      {server.url("/gone.png"), "không tải được ảnh: "},
      {"data:image/png;base64,%%%", "không tải được ảnh: địa chỉ ảnh không đọc được"},
      {"file:///etc/hostname", "không tải được ảnh: địa chỉ ảnh không đọc được"},
      {"DATA:image/png;base64,iVBORw0KGgo=", "không tải được ảnh: địa chỉ ảnh không đọc được"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so that one warning means one warning for this address.
    LogCapture log;
    const auto saved = run(c.url);
    EXPECT_FALSE(saved.ok) << c.url;
    EXPECT_EQ(saved.size, 0u);
    ASSERT_EQ(warnings(log).size(), 1u) << c.url;
    EXPECT_TRUE(warnings(log)[0].starts_with(c.warning_start)) << warnings(log)[0];
    // A failed save still reports where the file would have gone, which gives the failed record a
    // path.
    EXPECT_EQ(fs::path(saved.path).parent_path(), folder) << c.url;
  }
  EXPECT_FALSE(fs::exists(folder));  // not even made
  LogCapture log;
  run(server.url("/gone.png"));
  // The server's status is part of the warning's text.
  EXPECT_NE(warnings(log)[0].find("404"), std::string::npos) << warnings(log)[0];
}

TEST_F(ImageThread, SixtyFourMebibytesPassOneByteMoreFails) {
  // One mebibyte repeated 64 times is exactly the limit, which is therefore inclusive; the next
  // address has a single byte more.
  server.set("/big", {.content_type = "image/png", .body = std::string(1 << 20, 'x'), .repeat = 64});
  server.set("/bigger", {.content_type = "image/png", .body = std::string(kMaxImageBytes + 1, 'x')});
  EXPECT_TRUE(run(server.url("/big")).ok);
  // The bytes match no known picture, so the name falls back to .jpg although the server said
  // image/png.
  EXPECT_EQ(fs::file_size(folder / "big.jpg"), kMaxImageBytes);
  EXPECT_FALSE(run(server.url("/bigger")).ok);
  EXPECT_FALSE(fs::exists(folder / "bigger.jpg"));
}

TEST_F(ImageThread, SavesOfOneNameNeverShareAFileButAChosenPathIsReplaced) {
  EXPECT_EQ(run(server.url("/name.png")).path, (folder / "name.png").string());
  EXPECT_EQ(run(server.url("/name.png")).path, (folder / "name (1).png").string());
  // Two at once.
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    // Captures by reference are fine because both threads are joined before the scope ends.
    threads.emplace_back([&] { image_thread(ImageJob{posted.proxy(), &desktop, server.url("/name.png"), "", folder, {}, 5}); });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> paths;
  for (const auto& s : posted.take_of<app::AppEvent::ImageSaved>()) paths.insert(s.path);
  // Either thread may get either name, so the paths are compared as a set. Had both picked the
  // same free name, the set would hold one entry.
  EXPECT_EQ(paths, (std::set<std::string>{(folder / "name (2).png").string(), (folder / "name (3).png").string()}));

  const fs::path chosen = dir / "mine.bin";
  // Longer than the 12 bytes of the new picture, so a file overwritten without being cut short
  // would show its old tail.
  talvo_browser::testing::write_file(chosen, "an older and longer content");
  const auto saved = run(server.url("/name.png"), "", chosen);
  EXPECT_EQ(saved.path, chosen.string());
  EXPECT_EQ(talvo_browser::testing::read_file(chosen), kPng);

  // A chosen path that cannot be written.
  LogCapture log;
  // The folder of a chosen path is not created, unlike the downloads folder, and the event still
  // names the path the user chose.
  const auto failed = run(server.url("/name.png"), "", dir / "no such folder" / "x.png");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.path, (dir / "no such folder" / "x.png").string());
  ASSERT_EQ(warnings(log).size(), 1u);
  EXPECT_TRUE(warnings(log)[0].starts_with("không ghi được ảnh đã tải: "));
}

TEST_F(ImageThread, TheRefererIsThePagesSiteRootForAWebPageOnly) {
  run(server.url("/name.png"), "https://site.example:8443/deep/page.html?q#f");
  run(server.url("/name.png"), "https://talvo.localhost/settings");  // the program's own page
  run(server.url("/name.png"), "about:blank");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  // Scheme, host and port are kept; path, query and fragment are not passed on to the picture's
  // server.
  EXPECT_EQ(requests[0].headers.at("referer"), "https://site.example:8443/");
  EXPECT_EQ(requests[0].headers.at("user-agent"), kImageUserAgent);
  EXPECT_EQ(requests[0].headers.at("accept"), kImageAccept);
  EXPECT_FALSE(requests[1].headers.contains("referer"));
  EXPECT_FALSE(requests[2].headers.contains("referer"));
}

TEST_F(ImageThread, NoDownloadsFolderFailsVisibly) {
  LogCapture log;
  // Called directly because run() fills in the fixture's folder, and here the folder must be
  // empty.
  image_thread(ImageJob{posted.proxy(), &desktop, server.url("/name.png"), "", "", {}, 5});
  const auto saved = posted.take_of<app::AppEvent::ImageSaved>();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_FALSE(saved[0].ok);
  EXPECT_EQ(warnings(log), std::vector<std::string>{"không ghi được ảnh đã tải: không có thư mục tải xuống"});
  // An empty folder joined with the name would give a relative path, so this makes sure nothing
  // landed in the working directory.
  EXPECT_FALSE(fs::exists("name.png"));
}

// The menu's side: where the save goes and whether a thread starts.
struct SaveImage : ::testing::Test {
  testing::AppStateFixture f;
  app::AppState& app = f.state;
  std::uint64_t tab = 0;
  void SetUp() override {
    f.state.profiles = core::profiles::ProfileStore::make_default();
    tab = app.window.tabs.open("default", false, "https://site.example/page", std::nullopt, true);
    app.settings.download_dir = "/srv/ảnh";
  }
};

TEST_F(SaveImage, AskCancelledStartsNothingElseAThreadStartsOrAFailedRecordIsMade) {
  LogCapture log;
  app.settings.ask_download = true;
  f.dialogs.pick_answer.reset();
  save_image(app, tab, "https://site.example/p/cat.png");
  ASSERT_EQ(f.dialogs.save_picks.size(), 1u);
  EXPECT_TRUE(f.threads.started.empty());
  // A cancelled dialog is no failure: no thread, no record and not even a log line.
  EXPECT_TRUE(log.lines().empty());

  f.dialogs.pick_answer = "/home/u/con mèo.png";
  save_image(app, tab, "https://site.example/p/cat.png");
  ASSERT_EQ(f.threads.started.size(), 1u);
  // The thread is only noted by the fake and never runs, so the line about the start is the sole
  // one.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].message, fmt::format("lưu hình ảnh của tab {}", tab));

  app.settings.ask_download = false;
  // Makes the next thread start fail with this text, so no worker exists that could post an event
  // and the failed record has to be made on the spot.
  f.threads.refuse = "hết tài nguyên";
  save_image(app, tab, "data:image/png;base64,AAAA");
  ASSERT_EQ(app.downloads.records().size(), 1u);
  const core::downloads::Download& failed = app.downloads.records().front();
  EXPECT_EQ(failed.state, "failed");
  EXPECT_EQ(failed.url, "data:image/png;base64");
  // The bytes were never looked at, so the extension is the .jpg fallback and not the .png that
  // the address declares. The address itself is stored without its data.
  EXPECT_EQ(failed.path, "/srv/ảnh/hình ảnh.jpg");
  std::vector<std::string> lines;
  for (const auto& line : log.lines()) lines.push_back(line.message);
  // The first line appears twice, for the save that started and the one that was refused; the
  // cancelled one left none.
  EXPECT_EQ(lines, (std::vector<std::string>{fmt::format("lưu hình ảnh của tab {}", tab),
                                             fmt::format("lưu hình ảnh của tab {}", tab),
                                             "không khởi động được luồng image-save: hết tài nguyên",
                                             "tải không thành công: Lỗi mạng"}));
}

}  // namespace
}  // namespace talvo_browser::win::downloads
