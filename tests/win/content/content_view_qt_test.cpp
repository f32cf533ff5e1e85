// A tab's view on the real engine, offscreen, against a loopback server: what a page reaches
// of the tab, what it cannot reach of the program, and a download that lands on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_state_fixture.h"
#include "core/json/json.h"
#include "loopback_server.h"
#include "posted_events.h"
#include "qt_test_support.h"
#include "test_support.h"
#include "win/state/state.h"
#include "win/content/content_view.h"
#include "win/content/downloads.h"
#include "win/content/messages.h"
#include "win/content/security.h"
#include "browser_ui_assets.h"
#include "win/sys/scheme_server.h"

namespace talvo_browser::win::content {
namespace {

using app::AppEvent;
using talvo_browser::testing::LoopbackServer;
using talvo_browser::testing::qt::real_platform;
using talvo_browser::testing::qt::run_for;
using talvo_browser::testing::qt::run_until;

// A 1×1 PNG.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06"
    "\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\x64\xf8\xcf\x50\x0f\x00\x03\x86"
    "\x01\x80\x5a\x34\x7d\x6b\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    70);

// The script notes the types of window.ipc and window.qt first, for the test to read later through
// window.channels. It then sends openLogs twice, once as plain JSON text and once as a cmd field
// inside a scroll message, so both a bare command and one carried by an ordinary message are
// tried.
constexpr std::string_view kPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Trang thử</title>
<link rel="icon" type="image/png" href="/icon.png"></head><body>
<img id="thumb" src="talvo://localhost/thumb/1"><img id="fav" src="https://talvo.localhost/favicon/1">
<a id="link" href="talvo://settings">cài đặt</a>
<script>
  window.channels = [typeof window.ipc, typeof window.qt].join();
  __talvoSend('{"cmd":"openLogs"}');
  __talvoSend({t: 'scroll', cmd: 'openLogs'});
</script></body></html>)";

// Holds one real window and environment per test. Events move from posted_ into seen_, which only
// grows, so a wait can also be met by something that came in earlier.
class ContentViewQt : public ::testing::Test {
 protected:
  ContentViewQt() {
    platform::Platform& p = real_platform();
    // Id 1 names the same picture in both maps, so /thumb/1 and /favicon/1 have real bytes behind
    // them. A refusal then cannot be mistaken for a missing picture.
    images_->thumbnails[1] = std::make_shared<const std::vector<std::uint8_t>>(kPng.begin(), kPng.end());
    images_->favicons[1] = images_->thumbnails[1];
    // The handler is given this fixture's own image store, so it has to be set again for each
    // test.
    p.web().set_scheme_handler(sys::serve_internal_scheme(images_, {}));
    environment_ = p.web().environment({"talvo-e2e", {}, true}).value();
    window_ = talvo_browser::testing::qt::make_window(800, 600);
    std::filesystem::create_directories(downloads_);
  }

  // Opens a view as tab 5, the id its events carry, with downloads going to the temporary folder.
  ContentView make(const std::string& address) {
    ContentViewRequest r;
    r.profile_name = "talvo-e2e";
    r.address = address;
    r.download_folder = downloads_.string();
    r.bounds = {0, 0, 800, 600};
    r.tab_id = 5;
    auto view = create_content_view(*window_, *environment_, std::move(r), posted_.proxy(), shared_);
    EXPECT_TRUE(view.has_value());
    show_view_at(*view, {0, 0, 800, 600});
    return std::move(*view);
  }

  // Runs until an event of that kind that `accept` takes has been posted (now or before).
  template <class E>
  std::optional<E> wait_for(const std::function<bool(const E&)>& accept, int timeout_ms = 20000) {
    // Empties posted_ into seen_ and then searches from the oldest event on. An icon that arrives
    // during the wait for the title is therefore still found by the later wait for the icon. The
    // pointer leads into seen_ and is good only until the vector grows again. Events stay after a
    // match, so a second wait of the same kind can be met by the same event.
    auto find = [&]() -> const E* {
      for (auto& e : posted_.take()) seen_.push_back(std::move(e));
      for (const auto& e : seen_) {
        if (auto* v = std::get_if<E>(&e.kind); v != nullptr && accept(*v)) return v;
      }
      return nullptr;
    };
    run_until([&] { return find() != nullptr; }, timeout_ms);
    // Searched again rather than kept from the wait, because the pointer found there did not
    // outlive the lambda.
    const E* found = find();
    if (found == nullptr) return std::nullopt;
    // The event has to be copied out of seen_. For a kind that can only be moved the answer is
    // nullopt even if one came, so the kinds waited for must be copyable.
    if constexpr (std::is_copy_constructible_v<E>) {
      return *found;
    } else {
      return std::nullopt;
    }
  }

  // Runs a script and turns the loop until its callback has filled got. The answer is JSON text,
  // so a string comes back with its quotes: complete is compared as "\"complete\"", while a number
  // such as 0 is plain. A timeout or a failed script both give "error".
  std::string eval(platform::WebView& view, const std::string& source) {
    std::optional<Result<std::string>> got;
    view.evaluate_script(source, [&](Result<std::string> r) { got = std::move(r); });
    EXPECT_TRUE(run_until([&] { return got.has_value(); })) << source;
    return got && *got ? **got : "error";
  }

  talvo_browser::testing::TempDir temp_;
  // Built from temp_.path(), so temp_ must stay declared above it.
  std::filesystem::path downloads_ = temp_.path() / "Downloads";
  std::shared_ptr<app::ImageStore> images_ = std::make_shared<app::ImageStore>();
  std::shared_ptr<ContentShared> shared_ = std::make_shared<ContentShared>();
  std::shared_ptr<platform::WebEnvironment> environment_;
  std::unique_ptr<platform::Window> window_;
  testing::PostedEvents posted_;
  std::vector<AppEvent> seen_;
};

TEST_F(ContentViewQt, AWebPageGetsItsTabButNothingOfTheProgram) {
  // The server must exist before the view, since the address to open is made from its url.
  LoopbackServer server({{"/", {"text/html; charset=utf-8", std::string(kPage)}}, {"/icon.png", {"image/png", kPng}}});
  ContentView view = make(server.url("/"));
  auto title = wait_for<AppEvent::TitleChanged>([](const auto& t) { return t.title == "Trang thử"; });
  ASSERT_TRUE(title.has_value()) << "the page's title did not reach the tab";
  EXPECT_EQ(title->view, 5u);
  EXPECT_TRUE(wait_for<AppEvent::Favicon>([](const auto& f) { return !f.bytes.empty(); }).has_value())
      << "the page's icon did not reach the tab";

  // The tab's private pictures do not load in a web page, though the scheme has them.
  ASSERT_TRUE(sys::answer_scheme({.url = "https://talvo.localhost/thumb/1", .host = "localhost", .path = "/thumb/1",
                                  .method = "GET", .initiator = "https://talvo.localhost", .environment = "talvo-e2e"},
                                 assets::browser_ui(), *images_, {}));
  // Up to 100 tries with 50 ms between them, about five seconds plus the time of the scripts. The
  // wait matters for the width checks: a picture still loading would have width 0 as well.
  for (int i = 0; i < 100 && eval(*view.web, "document.readyState") != "\"complete\""; ++i) run_for(50);
  ASSERT_EQ(eval(*view.web, "document.readyState"), "\"complete\"");
  // The stored picture is one pixel wide, so 1 would mean it had loaded and 0 means it did not.
  EXPECT_EQ(eval(*view.web, "document.getElementById('thumb').naturalWidth"), "0");
  EXPECT_EQ(eval(*view.web, "document.getElementById('fav').naturalWidth"), "0");

  // Its link and window.open to the program's pages leave it where it is.
  for (auto& e : posted_.take()) seen_.push_back(std::move(e));
  // seen_ is only appended to, so whatever stands from this index on was posted after the click
  // and window.open.
  const std::size_t before = seen_.size();
  eval(*view.web, "document.getElementById('link').click(); window.open('talvo://settings'); true");
  // A refused navigation gives nothing to wait for, so the loop runs for a fixed time in which a
  // wrong event could still show up.
  run_for(800);
  EXPECT_EQ(view.web->url(), server.url("/"));
  for (auto& e : posted_.take()) seen_.push_back(std::move(e));
  for (std::size_t i = before; i < seen_.size(); ++i) {
    EXPECT_FALSE(std::holds_alternative<AppEvent::NewWindow>(seen_[i].kind));
    EXPECT_FALSE(std::holds_alternative<AppEvent::NavStarting>(seen_[i].kind)) << seen_[i].name();
  }

  // It has no channel of the program's, and what it sends that reads as a command never leaves it.
  EXPECT_EQ(eval(*view.web, "window.channels"), "\"undefined,undefined\"");
  // Looks through everything since the view was made, because the page sent its messages while
  // loading. A scroll message may arrive, but without the cmd field it was sent with.
  for (const auto& e : seen_) {
    if (auto* m = std::get_if<AppEvent::ContentIpc>(&e.kind)) {
      EXPECT_EQ(m->message.find("cmd"), std::string::npos) << m->message;
    }
  }
}

// The address comes from the request that creates the view, not from a page, and that is why an
// internal one is let through here.
TEST_F(ContentViewQt, TheBrowserMayOpenAnInternalAddress) {
  ContentView view = make("https://talvo.localhost/ui/common.css");
  auto done = wait_for<AppEvent::NavCompleted>([](const auto&) { return true; });
  ASSERT_TRUE(done.has_value());
  EXPECT_TRUE(done->success);
  auto security = wait_for<AppEvent::Security>([](const auto&) { return true; });
  ASSERT_TRUE(security.has_value());
  EXPECT_EQ(security_info_json(security->json)->level, SecurityLevel::Internal);
  // One of our pages does get the tab's pictures.
  eval(*view.web, "window.pic = new Image(); window.pic.src = '/thumb/1'; true");
  // The relative address resolves to the internal origin, where thumbnail 1 exists. The width goes
  // from 0 to 1 once it has loaded.
  for (int i = 0; i < 100 && eval(*view.web, "window.pic.naturalWidth") != "1"; ++i) run_for(50);
  EXPECT_EQ(eval(*view.web, "window.pic.naturalWidth"), "1");
}

// The attachment header makes the engine download the body instead of showing it, so merely
// opening the address starts the download.
TEST_F(ContentViewQt, ADownloadLandsOnDisk) {
  LoopbackServer server({{"/f.bin",
                          {"application/octet-stream", std::string(4096, 'x'), 200,
                           {{"Content-Disposition", "attachment; filename=\"f.bin\""}}}}});
  ContentView view = make(server.url("/f.bin"));
  auto started = wait_for<AppEvent::DownloadStarted>([](const auto&) { return true; });
  ASSERT_TRUE(started.has_value()) << "no download started";
  EXPECT_EQ(std::filesystem::path(started->path), downloads_ / "f.bin");
  // Skips the progress reports and stops at the first other word. A failure or a cancel thus ends
  // the wait too, and the comparison with "done" then shows which word it was.
  auto finished = wait_for<AppEvent::DownloadState>([](const auto& s) { return s.state != "progress"; });
  ASSERT_TRUE(finished.has_value());
  EXPECT_EQ(finished->state, "done");
  EXPECT_EQ(std::filesystem::file_size(downloads_ / "f.bin"), 4096u);
  // Downloads are looked up by id through free functions, not through the fixture, so the entry is
  // dropped here by hand.
  forget_download(started->download);
}

}  // namespace
}  // namespace talvo_browser::win::content
