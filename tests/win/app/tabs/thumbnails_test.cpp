/*
 * Follows page pictures from capture to use: when one is requested, how an arriving one raises the
 * tab's version, when it is written to disk, and how it is found again. The overview depends on
 * the same path, because it reports ready to the shell once the current tab's picture arrives or
 * its deadline is declared over. Pictures are delivered by passing the event in directly, and
 * writer threads are recorded by the fixture and run on request. The tests can therefore check
 * each stage without waiting.
 */
#include "win/app/tabs/thumbnails.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/omnibox.h"
#include "core/thumbnails/thumbnails.h"
#include "core/vault/vault.h"
#include "tabs_fixture.h"
#include "test_support.h"
#include "win/wiring/loop/dispatch.h"
#include "win/app/chrome/overview.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

const std::string kReady = R"({"type":"overviewReady"})";

class PicturesTest : public ::testing::Test {
 protected:
  // The vault key is static state shared by the whole test program, so it is set before each test
  // and unloaded after it.
  PicturesTest() { core::vault::VaultKey::set_for_testing(std::nullopt); }
  ~PicturesTest() override { core::vault::VaultKey::unload_for_testing(); }

  // Counts every ready message since the fixture began. Tests therefore compare running totals,
  // not the messages of the last step.
  long readies() { return std::ranges::count(f_.shell_messages(), kReady); }
  // Counts threads that were started, whether or not they have run, so a save can be checked
  // before anything reaches the disk.
  std::size_t writers() {
    return std::ranges::count_if(f_.threads.started, [](const auto& s) { return s.name == "thumbnail"; });
  }
  // The picture a capture of the tab's page brings.
  void arrive(std::uint64_t tab) {
    handle_app_event(app_, AppEvent{AppEvent::Thumbnail{{0xFF, 0xD8, 0xFF, 0xE0}, tab}});
  }

  // The order matters: f_ takes the path of data_, and app_ refers into f_. Destruction runs
  // backwards, so the directory outlives the fixture that uses it.
  talvo_browser::testing::TempDir data_;
  testing::TabsFixture f_{data_.path()};
  AppState& app_ = f_.state;
};

TEST_F(PicturesTest, PreviewRecords) {
  const std::uint64_t a = f_.open("https://www.example.com/page");
  app_.window.tabs.update_tab(a, [](core::tabs::Tab& t) {
    t.title = "Ví dụ";
    t.audible = true;
    t.media_title = "Bài hát";
    t.blocked = 3;
    t.memory_mb = 120;
    t.thumb = 2;
    t.security = core::tabs::SecurityLevel::Secure;
  });
  // Comparing the whole text pins the key names and the null for a missing favicon. The picture's
  // version goes into its address, so thumb 2 of tab 1 becomes /thumb/1?v=2 and a new picture gets
  // a new address.
  EXPECT_EQ(tab_preview_json(app_, a).dump(),
            R"({"audible":true,"blocked":3,"favicon":null,"host":"www.example.com","id":1,"incognito":false,)"
            R"("media":{"muted":false,"playing":true,"title":"Bài hát"},"memoryMb":120,"security":"secure",)"
            R"("sleeping":false,"thumb":"/thumb/1?v=2","thumbsOff":false,"title":"Ví dụ"})");

  const std::uint64_t b = f_.open("https://talvo.localhost/settings", false);
  // The tab is audible and asleep at once: sleep wins, and the record has no media part.
  app_.window.tabs.update_tab(b, [](core::tabs::Tab& t) {
    t.favicon = 4;
    t.sleeping = true;
    t.audible = true;
  });
  app_.safe_mode = true;
  const core::json::Value p = tab_preview_json(app_, b);
  EXPECT_EQ(p["host"], "Talvo");
  EXPECT_EQ(p["title"], core::omnibox::display_url("https://talvo.localhost/settings"));
  EXPECT_EQ(p["favicon"], "/favicon/" + std::to_string(b) + "?v=4");
  EXPECT_TRUE(p["media"].is_null());
  EXPECT_TRUE(p["thumb"].is_null());
  EXPECT_EQ(p["thumbsOff"], true);
  EXPECT_TRUE(tab_preview_json(app_, 999).is_null());
}

TEST_F(PicturesTest, CapturesOnlyShownHealthyPages) {
  const std::uint64_t a = f_.open("https://a.example/");
  const std::uint64_t b = f_.open("https://b.example/", false);
  // Opening a tab may already have asked for a picture, so the checks count from this number and
  // not from zero.
  const std::size_t shown = f_.view(a).pending_captures();
  capture_tab_thumbnail(app_, a);
  EXPECT_EQ(f_.view(a).pending_captures(), shown + 1);
  EXPECT_EQ(app_.risk, "capture");

  // Cleared so that the last check can show that a refused capture does not set it.
  app_.risk = {};
  capture_tab_thumbnail(app_, b);  // not shown
  app_.window.tabs.update_tab(a, [](core::tabs::Tab& t) { t.unresponsive = true; });
  capture_tab_thumbnail(app_, a);
  EXPECT_EQ(f_.view(b).pending_captures(), 0u);
  EXPECT_EQ(f_.view(a).pending_captures(), shown + 1);
  EXPECT_TRUE(app_.risk.empty());
}

TEST_F(PicturesTest, SavedOnceInTwentySecondsForWebPagesOfNormalTabs) {
  const std::uint64_t a = f_.open("https://a.example/");
  arrive(a);
  // Saves are 20,000 ms apart at the least: the arrival at 19,999 ms starts no writer, the one a
  // millisecond later does.
  f_.clock.advance(19'999);
  arrive(a);
  EXPECT_EQ(writers(), 1u);
  f_.clock.advance(1);
  arrive(a);
  EXPECT_EQ(writers(), 2u);
  // Three pictures arrived and two were saved. The version rises with each arrival, so the shell
  // sees the new picture even when the disk copy is left alone.
  EXPECT_EQ(app_.window.tabs.find(a)->thumb, 3u);

  // A private tab, a local file and an internal page: their pictures must not reach the disk.
  for (const auto& [url, incognito] : {std::pair{"https://p.example/", true},
                                       {"file:///home/a.html", false},
                                       {"https://talvo.localhost/newtab", false}}) {
    const std::uint64_t t = f_.open(url, true, incognito);
    arrive(t);
  }
  EXPECT_EQ(writers(), 2u);

  // The writer puts the picture where the tab finds it again in the next run.
  f_.threads.run_all();
  const auto stored = core::thumbnails::read(core::thumbnails::dir(data_.path()), "default", "https://a.example/");
  EXPECT_EQ(stored, std::string("\xFF\xD8\xFF\xE0", 4));
}

TEST_F(PicturesTest, StoredPicturesAreLookedForOncePerTab) {
  core::thumbnails::writer_thread({core::thumbnails::dir(data_.path()), "default", "https://a.example/",
                                   std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0xFF, 0xD8})});
  const std::uint64_t a = f_.open("https://a.example/", false);
  const std::uint64_t b = f_.open("https://b.example/", false);
  // The miss is remembered. The picture written for b just after this is not picked up by the
  // second load, and its version stays 0.
  load_tab_thumbnail(app_, b);  // nothing stored: looked for, not found
  core::thumbnails::writer_thread({core::thumbnails::dir(data_.path()), "default", "https://b.example/",
                                   std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0xFF, 0xD8})});
  load_tab_thumbnail(app_, b);
  EXPECT_EQ(app_.window.tabs.find(b)->thumb, 0u);
  load_tab_thumbnail(app_, a);
  EXPECT_EQ(app_.window.tabs.find(a)->thumb, 1u);
  EXPECT_TRUE(app_.images->thumbnails.contains(a));
}

TEST_F(PicturesTest, OverviewReadyAfterThePictureOrTheDeadline) {
  const std::uint64_t a = f_.open("https://a.example/");
  enter_overview(app_);
  // Entering twice must neither report ready early nor lose the pending deadline.
  enter_overview(app_);
  EXPECT_EQ(readies(), 0);
  ASSERT_TRUE(app_.window.overview_ready_at);
  // The clock has not moved since entering, so the deadline is exactly 450 ms from now.
  EXPECT_EQ(*app_.window.overview_ready_at, app_.clock.monotonic() + 450ms);
  // The page stays visible until its picture is in, and is hidden once the overview can show that
  // picture instead.
  arrive(a);
  EXPECT_EQ(readies(), 1);
  EXPECT_FALSE(app_.window.overview_ready_at);
  EXPECT_FALSE(app_.window.views.at(a).visible);

  leave_overview(app_, std::nullopt);
  EXPECT_FALSE(app_.window.overview_open);
  EXPECT_TRUE(app_.window.views.at(a).visible);

  // A hung page gives no picture: the deadline declares the overview ready.
  app_.window.tabs.update_tab(a, [](core::tabs::Tab& t) { t.unresponsive = true; });
  const std::size_t captures = f_.view(a).pending_captures();
  enter_overview(app_);
  EXPECT_EQ(f_.view(a).pending_captures(), captures);
  EXPECT_EQ(readies(), 1);
  // Calls directly what the passing of the deadline would lead to, so the clock need not move.
  overview_ready(app_);
  EXPECT_EQ(readies(), 2);
  EXPECT_FALSE(app_.window.overview_ready_at);
}

TEST_F(PicturesTest, OverviewReadyAtOnceWithoutPictures) {
  for (bool safe : {false, true}) {
    testing::TabsFixture f;
    f.open("https://a.example/");
    // Each round tests one reason alone: first the setting is off with safe mode off, then the
    // setting is on but safe mode overrides it.
    f.state.settings.thumbnails = safe;
    f.state.safe_mode = safe;
    enter_overview(f.state);
    EXPECT_EQ(std::ranges::count(f.shell_messages(), kReady), 1) << safe;
    EXPECT_FALSE(f.state.window.views.begin()->second.visible);
  }
}

TEST_F(PicturesTest, LeavingShowsTheChosenTab) {
  const std::uint64_t a = f_.open("https://a.example/");
  const std::uint64_t b = f_.open("https://b.example/", false);
  // Without pictures the overview is ready on entering, so leaving is tested with no capture
  // outstanding.
  app_.settings.thumbnails = false;
  enter_overview(app_);
  leave_overview(app_, b);
  EXPECT_EQ(app_.window.tabs.active(), b);
  EXPECT_TRUE(app_.window.views.at(b).visible);
  EXPECT_FALSE(app_.window.overview_open);
  (void)a;
}

}  // namespace
}  // namespace talvo_browser::win::app
