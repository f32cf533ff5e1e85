/*
 * Checks how a list of media ids becomes the JSON the interface shows. An id needs both a session
 * in s.media.entries and an owner, which is a tab in some window or a side app's view. The test
 * fills the tab lists, side apps and sessions by hand, then compares the resulting sources.
 */
#include "win/media/sources.h"

#include <gtest/gtest.h>

#include <vector>

#include "app_state_fixture.h"
#include "core/json/json.h"
#include "tab_list_access.h"

namespace talvo_browser::win::media {
namespace {

using testing::tab_at;

TEST(MediaSources, OwnersOrderAndSkippedIds) {
  testing::AppStateFixture f;
  auto& s = f.state;
  f.park_window();
  // Writing the lists directly allows id 1 to stand in both windows with different URLs.
  core::tabs::testing::TabListAccess::tabs(s.windows[0].tabs) = {tab_at(1, "https://www.youtube.com/watch?v=x", 7, true), tab_at(2, "https://a.vn/")};
  core::tabs::testing::TabListAccess::tabs(s.window.tabs) = {tab_at(3, "https://talvo.localhost/settings"), tab_at(1, "https://shadow.example/")};
  const std::uint64_t zalo = side::kSideViewIdBase + 1, gone_app = side::kSideViewIdBase + 2;
  side::SideAppView& z = s.side.apps["zalo"];
  z.view_id = zalo;
  z.url = "https://chat.zalo.me/c";
  z.favicon = 2;
  z.muted = true;
  s.side.apps["removed"].view_id = gone_app;
  s.side.apps["removed"].url = "about:blank";
  for (std::uint64_t id : std::vector<std::uint64_t>{1, 3, zalo, gone_app, 9}) s.media.entries[id].title = "t" + std::to_string(id);
  s.media.entries[3].at = 42;

  // 2 has no session, 9 no tab, side::kSideViewIdBase + 5 no web view.
  const std::vector<std::uint64_t> ids = {3, 2, gone_app, 9, 1, side::kSideViewIdBase + 5, zalo};
  // Five of the ids have a session, but 9 has no owner, so four remain in the order asked: 3,
  // gone_app, 1, zalo.
  auto sources = media_sources_json(ids, s);
  ASSERT_EQ(sources.size(), 4u);
  EXPECT_EQ(core::json::to_compact(sources[0]).value(),
            R"({"album":"","artist":"","artwork":"","at":42,"canNext":false,"canPrev":false,"duration":0.0,)"
            R"("favicon":null,"host":"Talvo","id":3,"kind":"tab","muted":false,"name":"Talvo","pip":false,)"
            R"("playing":false,"position":0.0,"rate":1.0,"title":"t3","video":false})");
  // A side app removed from the settings is named by its app id.
  EXPECT_EQ(sources[1]["kind"], "side");
  EXPECT_EQ(sources[1]["name"], "removed");
  EXPECT_EQ(sources[1]["host"], "");
  // The current window is searched first: its tab 1 shadows the one of the parked window.
  EXPECT_EQ(sources[2]["host"], "shadow.example");
  EXPECT_EQ(sources[2]["favicon"], nullptr);
  EXPECT_EQ(sources[2]["muted"], false);
  EXPECT_EQ(sources[3]["name"], "Zalo");
  EXPECT_EQ(sources[3]["host"], "chat.zalo.me");
  // The number is kSideViewIdBase + 1 written out, and v is the favicon value 2 set above.
  EXPECT_EQ(sources[3]["favicon"], "/favicon/281474976710657?v=2");
  EXPECT_EQ(sources[3]["muted"], true);

  // With the shadowing tab gone, the same id resolves to the parked window's tab, with its favicon
  // 7 and its mute flag.
  core::tabs::testing::TabListAccess::tabs(s.window.tabs).pop_back();
  auto again = media_sources_json(std::vector<std::uint64_t>{1}, s);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]["host"], "www.youtube.com");
  EXPECT_EQ(again[0]["name"], "www.youtube.com");
  EXPECT_EQ(again[0]["favicon"], "/favicon/1?v=7");
  EXPECT_EQ(again[0]["muted"], true);
}

}  // namespace
}  // namespace talvo_browser::win::media
