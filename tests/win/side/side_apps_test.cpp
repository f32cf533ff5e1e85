/*
 * Checks the JSON list built for the side apps. Configured entries come from the settings and live
 * data from `state.side.apps`, keyed by app id. The list is compared whole while no view exists,
 * then the `zalo` entry is given a view and read back twice, before and after a favicon is set.
 */
#include "win/side/side_apps.h"

#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "core/json/json.h"

namespace talvo_browser::win::side {
namespace {

TEST(SideApps, WithAndWithoutAWebView) {
  testing::AppStateFixture f;
  const auto& apps = f.state.settings.side_apps;
  // An app without a view is still listed, with its flags off. "notes" has no host, so its icon
  // path ends at the slash.
  EXPECT_EQ(core::json::to_compact(side_apps_json(apps, f.state)).value(),
            R"([{"audible":false,"crashed":false,"dot":false,"host":"chat.zalo.me","hung":false,)"
            R"("icon":"/site-icon/chat.zalo.me","id":"zalo","loaded":false,"loading":false,"name":"Zalo","title":"",)"
            R"("unread":0,"url":"https://chat.zalo.me/"},)"
            R"({"audible":false,"crashed":false,"dot":false,"host":"","hung":false,"icon":"/site-icon/","id":"local",)"
            R"("loaded":false,"loading":false,"name":"Ghi chú","title":"","unread":0,"url":"notes"}])");

  // A live view without an icon keeps the site icon; once its page reports one, the view's.
  SideAppView& view = f.state.side.apps["zalo"];
  // The id returns in the last icon path: base + 2 is 281474976710658.
  view.view_id = kSideViewIdBase + 2;
  view.title = "(3) Zalo";
  view.url = "https://chat.zalo.me/x";
  view.loading = view.audible = view.hung = true;
  auto first = side_apps_json(apps, f.state)[0];
  EXPECT_EQ(first["icon"], "/site-icon/chat.zalo.me");
  EXPECT_EQ(first["unread"], 3);
  EXPECT_EQ(first["loaded"], true);
  EXPECT_EQ(first["title"], "(3) Zalo");
  EXPECT_EQ(first["audible"], true);
  EXPECT_EQ(first["hung"], true);
  EXPECT_EQ(first["loading"], true);
  EXPECT_EQ(first["crashed"], false);
  f.state.side.apps["zalo"].favicon = 4;
  // A leading bullet sets `dot` and counts nothing, where "(3)" gave 3 unread.
  f.state.side.apps["zalo"].title = "\u2022 Zalo";
  first = side_apps_json(apps, f.state)[0];
  EXPECT_EQ(first["icon"], "/favicon/281474976710658?v=4");
  EXPECT_EQ(first["unread"], 0);
  EXPECT_EQ(first["dot"], true);
}

}  // namespace
}  // namespace talvo_browser::win::side
