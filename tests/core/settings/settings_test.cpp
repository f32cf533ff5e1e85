/*
 * Fixes the parts of the settings that stored files rely on: the default values, the key names
 * with their order, and the order of enumeration variants. Defaults are checked field by field and
 * again as one complete JSON text, so a changed default or a moved key fails here. The key lookup
 * is then checked against the table of names it has to agree with. Everything happens in memory,
 * without loading or saving a file.
 */
#include "core/settings/settings.h"

#include <gtest/gtest.h>

#include "core/settings/keys.h"
#include "core/settings/writer.h"

namespace talvo_browser::core::settings {
namespace {

TEST(SettingsDefaults, DefaultListsComeFromTheirSources) {
  Settings s = Settings::defaults();
  EXPECT_EQ(s.filter_lists, (std::vector<std::string>{"easylist", "easyprivacy", "quintor", "ublock",
                                                      "ublock-privacy", "abpvn", "easylist-cookie"}));
  EXPECT_EQ(s.news_sources, (std::vector<std::string>{"vnexpress", "tuoitre", "thanhnien", "dantri"}));
  // The loop below indexes four entries, so a different size has to end the test here.
  ASSERT_EQ(s.side_apps.size(), 4u);
  const char* ids[] = {"messenger", "zalo", "telegram", "spotify"};
  const char* names[] = {"Messenger", "Zalo", "Telegram", "Spotify"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.side_apps[i].id, ids[i]);
    EXPECT_EQ(s.side_apps[i].name, names[i]);
    EXPECT_TRUE(s.side_apps[i].url.starts_with("https://")) << s.side_apps[i].url;
  }
  EXPECT_EQ(s.last_run_version, "0.1.29");
  EXPECT_EQ(s.window, (WindowState{-1, -1, 1280, 820, false}));
  // These two are optional values that start out empty, and the JSON text in the next test shows
  // them written as null.
  EXPECT_FALSE(s.mini_player_pos);
  EXPECT_FALSE(s.sync_source);
  // Defaults count as already migrated. A loaded file that says false gets floatChrome switched
  // on, which the store tests check.
  EXPECT_TRUE(s.float_migrated);
}

// The order of the keys is the order of settings.json and of its array form, so stored
// files depend on it as much as on the defaults.
TEST(SettingsDefaults, EveryKeyInDeclarationOrderWithItsDefault) {
  // The compact style puts no spaces or line breaks between tokens, so the result can be compared
  // with the expected text byte for byte.
  json::Writer writer(json::Style::Compact);
  write_settings(writer, Settings::defaults());
  // Calling finish on an rvalue gives up the writer, and its result must be dereferenced to reach
  // the text. The raw strings that follow are joined with nothing between them, so a comma at a
  // break has to stand inside one of the pieces. A new setting needs its key and default added at
  // the matching place.
  EXPECT_EQ(*std::move(writer).finish(),
            R"({"tabLayout":"horizontal","sidebarWidth":264,"sidebarCollapsed":false,"theme":"system",)"
            R"("glass":"auto","accent":"#3A7BD5","tabPreviews":true,"thumbnails":true,"tabMemory":true,)"
            R"("linkPreviews":true,"mediaDownload":true,"devTools":false,"smallWindowLinks":true,)"
            R"("peekShiftClick":true,"framesOffRuntime":"","motion":true,"smoothScroll":true,)"
            R"("showHomeButton":true,"showBookmarksBar":false,"ambientChrome":true,"floatChrome":true,)"
            R"("floatMigrated":true,"groupByProfile":true,"profileSpaces":true,"compact":false,)"
            R"("urlDisplay":"short","tabTint":true,"splitView":true,"searchEngine":"google",)"
            R"("startup":"restore","homepage":"talvo://newtab","adblock":true,"cosmeticFiltering":true,)"
            R"("blockThirdPartyCookies":true,"blockCookieBanners":true,"httpsOnly":true,)"
            R"("globalPrivacyControl":true,"savePasswords":true,"autofill":true,"trackingPrevention":"strict",)"
            R"("filterLists":["easylist","easyprivacy","quintor","ublock","ublock-privacy","abpvn",)"
            R"("easylist-cookie"],"shieldExceptions":[],"downloadDir":"","askDownload":false,)"
            R"("hiddenElements":{},"boosts":{},"spaces":[],"popupAllow":[],"newtabBg":"default",)"
            R"("newtabDim":25,"newtabShortcuts":true,"newtabStats":true,"newtabNews":true,)"
            R"("newsSources":["vnexpress","tuoitre","thanhnien","dantri"],"readerSize":20,)"
            R"("readerTheme":"auto","readerFont":"serif","lastFilterUpdate":0,"lastRunVersion":"0.1.29",)"
            R"("autoUpdate":true,"lastUpdateCheck":0,"updateFeed":"","youtubeBackground":true,)"
            R"("youtubeSkipAds":true,"youtubeHideShorts":false,"youtubeHideEndCards":false,)"
            R"("youtubeQuality":"auto","youtubeTheater":false,"timeLimits":[],"timeLimitsOn":true,)"
            R"("miniPlayerPos":null,"sideApps":[)"
            R"({"id":"messenger","name":"Messenger","url":"https://www.messenger.com/"},)"
            R"({"id":"zalo","name":"Zalo","url":"https://chat.zalo.me/"},)"
            R"({"id":"telegram","name":"Telegram","url":"https://web.telegram.org/a/"},)"
            R"({"id":"spotify","name":"Spotify","url":"https://open.spotify.com/"}],)"
            R"("sidePanelWidth":380,"sideLastApp":"","sideAutoload":false,"showSideButton":true,)"
            R"("preload":"standard","sleepingTabs":true,"sleepAfterMinutes":30,"autoSync":false,)"
            R"("syncSource":null,"window":{"x":-1,"y":-1,"width":1280,"height":820,"maximized":false},)"
            R"("onboarded":false})");
}

// Checks numbers and names together, because a variant added in the middle would shift the numbers
// after it. The default tracking prevention is written as "strict" in the JSON above, which places
// that variant at 3.
TEST(SettingsDefaults, EnumerationVariantsAreInDeclarationOrder) {
  EXPECT_EQ(static_cast<int>(TrackingPrevention::None), 0);
  EXPECT_EQ(static_cast<int>(Settings::defaults().tracking_prevention), 3);
  // enum_name gives the spelling used in the JSON, such as "standard" for preload, while
  // display_name gives a capitalised one.
  EXPECT_EQ(enum_name(Preload::Full), "full");
  EXPECT_EQ(enum_name(Settings::defaults().preload), "standard");
  EXPECT_EQ(display_name(GlassEffect::Mica), "Mica");
}

TEST(SettingsKeys, IndexIsExactAndFollowsDeclarationOrder) {
  EXPECT_EQ(kKeyNames.front(), "tabLayout");
  EXPECT_EQ(kKeyNames.back(), "onboarded");
  // Looking up each name must return its own position. A repeated name would fail here, since one
  // lookup cannot return two positions.
  for (std::size_t i = 0; i < kKeyCount; ++i) EXPECT_EQ(settings_key_index(kKeyNames[i]), i);
  // The lookup ignores neither case nor spaces and does not accept a known key with extra letters.
  // Whatever fails to match exactly gives kUnknownKey.
  for (const char* other : {"Theme", "theme ", "", "sidebarwidth", "blockThirdPartyCookiesX", "x"})
    EXPECT_EQ(settings_key_index(other), kUnknownKey) << other;
}

}  // namespace
}  // namespace talvo_browser::core::settings
