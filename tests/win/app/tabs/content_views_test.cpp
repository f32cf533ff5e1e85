/*
 * Checks how a tab gets its content view: the zoom and options worked out beforehand, then the
 * creation itself with its effects on the tab's flags, the extension synchronisation and the order
 * of engine calls. The zoom and option tests look at computed values, while the others open a tab
 * and read back the fake platform's view or recorded calls. A tab has to be opened in the state
 * first, since creation looks it up by id.
 */
#include "win/app/tabs/content_views.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tabs_fixture.h"
#include "test_support.h"
#include "win/app/tabs/tabs.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

using talvo_browser::testing::LogCapture;
using talvo_browser::testing::LogLine;

// No value means the engine's zoom is left alone. A stored 1.005 or 0.995 is near enough to one to
// count as that; 0.1 is raised to 0.25 and 7.0 lowered to 5.0.
TEST(ContentViews, StoredZoomIsSetOnlyAwayFromOneAndClamped) {
  const std::vector<std::pair<double, std::optional<double>>> cases{
      {1.0, std::nullopt}, {1.005, std::nullopt}, {0.995, std::nullopt}, {0.1, 0.25},
      {7.0, 5.0},          {1.25, 1.25},          {0.5, 0.5},
  };
  for (const auto& [stored, set] : cases) EXPECT_EQ(view_zoom(stored), set) << stored;
}

TEST(ContentViews, OptionsFollowSettingsSafeModeAndTheWindow) {
  testing::TabsFixture f;
  AppState& app = f.state;
  app.settings.preload = core::settings::Preload::Full;
  app.settings.link_previews = true;
  app.settings.youtube_skip_ads = true;
  app.settings.adblock = false;
  ContentViewOptions o = content_view_options(app);
  EXPECT_EQ(o.preload, "full");
  EXPECT_TRUE(o.link_preview);
  // The setting is on, but with ad blocking off the option stays off.
  EXPECT_FALSE(o.youtube_skip_ads);
  EXPECT_FALSE(o.quick_look);
  app.safe_mode = true;
  app.window.window_kind = WindowKind::Peek;
  // The options are a snapshot, so they are built again after the change. Safe mode overrides
  // preload and link previews though both settings are still on.
  o = content_view_options(app);
  EXPECT_EQ(o.preload, "off");
  EXPECT_FALSE(o.link_preview);
  EXPECT_TRUE(o.quick_look);
  app.window.window_kind = WindowKind::Small;
  EXPECT_FALSE(content_view_options(app).quick_look);
}

// The tab starts asleep, crashed and with a zoom beyond the limit, so one creation shows both
// flags cleared and 7.0 clamped to 5.0.
TEST(ContentViews, AViewIsMadeOnceWithTheTabsZoomAndWakesTheTab) {
  testing::TabsFixture f;
  AppState& app = f.state;
  const std::uint64_t id = app.window.tabs.open("default", false, "https://a.example/", std::nullopt, false);
  app.window.tabs.update_tab(id, [](core::tabs::Tab& t) {
    t.zoom = 7.0;
    t.sleeping = true;
    t.crashed = true;
  });
  ASSERT_TRUE(create_tab_view(app, id));
  EXPECT_EQ(f.view(id).zoom(), 5.0);
  EXPECT_FALSE(app.window.tabs.find(id)->sleeping || app.window.tabs.find(id)->crashed);
  EXPECT_TRUE(app.window.tabs.find(id)->loading) << "its load begins with the view";
  EXPECT_TRUE(app.extension_synced.contains("default"));
  // Made before: true, and the tab's flags are left alone.
  app.window.tabs.update_tab(id, [](core::tabs::Tab& t) { t.crashed = true; });
  ASSERT_TRUE(create_tab_view(app, id));
  EXPECT_TRUE(app.window.tabs.find(id)->crashed);
  // An id with no tab gives false.
  EXPECT_FALSE(create_tab_view(app, 12345));
  // The page helper carries the configuration as a document script.
  const auto scripts = f.view(id).document_scripts();
  ASSERT_FALSE(scripts.empty());
  // Matches the serialised text, so it depends on quickLook being followed directly by signIn.
  EXPECT_NE(scripts.front().source.find(R"("quickLook":false,"signIn":{"hosts":[)"), std::string::npos);

  // A private tab starts no extension synchronisation.
  testing::TabsFixture p;
  const std::uint64_t priv = p.state.window.tabs.open("default", true, "https://a.example/", std::nullopt, false);
  ASSERT_TRUE(create_tab_view(p.state, priv));
  EXPECT_TRUE(p.state.extension_synced.empty());
  EXPECT_TRUE(p.view(priv).environment().options().off_the_record);
}

// A document script acts only on documents created after it is added, so adding it after the
// navigation would miss the first page.
TEST(ContentViews, TheFirstPageOfADarkWindowIsMarkedDarkBeforeItLoads) {
  testing::TabsFixture f;
  f.state.settings.theme = core::settings::Theme::Dark;
  const std::uint64_t id =
      f.state.window.tabs.open("default", false, "https://talvo.localhost/history", std::nullopt, false);
  // Drops the calls made during setup, so the positions compared below belong to this creation.
  f.platform.recorder().clear_calls();
  ASSERT_TRUE(create_tab_view(f.state, id));
  const auto& calls = f.platform.recorder().calls();
  const auto marked = std::ranges::find_if(calls, [](const std::string& c) {
    return c.find("add document script") != std::string::npos && c.find("scheme='dark'") != std::string::npos;
  });
  const auto loaded =
      std::ranges::find_if(calls, [](const std::string& c) { return c.find(" navigate ") != std::string::npos; });
  ASSERT_NE(loaded, calls.end());
  // Also fails when the dark script was never added, since the end iterator is not before the
  // navigation.
  EXPECT_LT(marked, loaded);
}

TEST(ContentViews, AFailedViewIsLoggedAndFilesNothing) {
  testing::TabsFixture f;
  const std::uint64_t id = f.state.window.tabs.open("default", false, "https://a.example/", std::nullopt, false);
  f.state.window.tabs.update_tab(id, [](core::tabs::Tab& t) { t.sleeping = true; });
  // Makes the platform refuse the view, so the error path runs with the tab already open.
  f.platform.recorder().fail("create_view", "bị từ chối");
  LogCapture log;
  EXPECT_FALSE(create_tab_view(f.state, id));
  EXPECT_FALSE(f.state.window.views.contains(id));
  // The tab stays asleep because the flags are cleared only when a view was really made.
  EXPECT_TRUE(f.state.window.tabs.find(id)->sleeping);
  // Stops here if nothing was logged, as back() on an empty list is undefined.
  ASSERT_FALSE(log.lines().empty());
  EXPECT_TRUE(log.lines().back().message.starts_with("tạo tab 1 thất bại: ")) << log.lines().back().message;
}

}  // namespace
}  // namespace talvo_browser::win::app
