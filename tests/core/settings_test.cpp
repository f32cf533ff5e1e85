/*
 * Pins the defaults of a new Settings record, the numbering and names of its enumerations, and the
 * lookup from key name to index. The index follows declaration order, which other code can use to
 * walk the settings by position, so moving a field changes what these tests expect.
 */
#include "core/settings/settings.h"

#include <gtest/gtest.h>

#include "core/settings/keys.h"

namespace talvo_browser::core::settings {
namespace {

TEST(SettingsDefaults, DefaultListsComeFromTheirSources) {
  Settings s = Settings::defaults();
  EXPECT_EQ(s.filter_lists, (std::vector<std::string>{"easylist", "easyprivacy", "quintor", "ublock",
                                                      "ublock-privacy", "abpvn", "easylist-cookie"}));
  EXPECT_EQ(s.news_sources, (std::vector<std::string>{"vnexpress", "tuoitre", "thanhnien", "dantri"}));
  ASSERT_EQ(s.side_apps.size(), 4u);
  const char* ids[] = {"messenger", "zalo", "telegram", "spotify"};
  const char* names[] = {"Messenger", "Zalo", "Telegram", "Spotify"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.side_apps[i].id, ids[i]);
    EXPECT_EQ(s.side_apps[i].name, names[i]);
    EXPECT_TRUE(s.side_apps[i].url.starts_with("https://")) << s.side_apps[i].url;
  }
  // Compared as a literal, so a new version number has to be entered here too.
  EXPECT_EQ(s.last_run_version, "0.1.29");
  EXPECT_EQ(s.window, (WindowState{-1, -1, 1280, 820, false}));
  EXPECT_FALSE(s.mini_player_pos);
  EXPECT_FALSE(s.sync_source);
  EXPECT_TRUE(s.float_migrated);
}

TEST(SettingsDefaults, EnumerationVariantsAreInDeclarationOrder) {
  EXPECT_EQ(static_cast<int>(TrackingPrevention::None), 0);
  // The numeric value depends on where the variant is declared; inserting one before it would
  // shift this 3.
  EXPECT_EQ(static_cast<int>(Settings::defaults().tracking_prevention), 3);
  EXPECT_EQ(enum_name(Preload::Full), "full");
  EXPECT_EQ(enum_name(Settings::defaults().preload), "standard");
  EXPECT_EQ(display_name(GlassEffect::Mica), "Mica");
}

TEST(SettingsKeys, IndexIsExactAndFollowsDeclarationOrder) {
  EXPECT_EQ(kKeyNames.front(), "tabLayout");
  EXPECT_EQ(kKeyNames.back(), "onboarded");
  for (std::size_t i = 0; i < kKeyCount; ++i) EXPECT_EQ(settings_key_index(kKeyNames[i]), i);
  // Near misses return kUnknownKey: the match allows no other case, no trailing space and no
  // longer name that merely begins with a key.
  for (const char* other : {"Theme", "theme ", "", "sidebarwidth", "blockThirdPartyCookiesX", "x"})
    EXPECT_EQ(settings_key_index(other), kUnknownKey) << other;
}

}  // namespace
}  // namespace talvo_browser::core::settings
