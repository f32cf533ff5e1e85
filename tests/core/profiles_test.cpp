/*
 * Checks the profile store rules: how a new profile gets its id, name and colour, how an edit is
 * accepted or ignored, and which ids count as valid. Most tests start from the default store,
 * change it in place and compare whole profiles. Creation also takes a clock, which supplies the
 * creation time, and a folder check that can veto an id, so both are passed in and each test
 * decides what they answer.
 */
#include "core/profiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "test_support.h"

namespace talvo_browser::core::profiles {
namespace {

// With no folder ever reported, the store alone decides which id is free.
const FolderExists kNoFolders = [](std::string_view) { return false; };

TEST(Profiles, DefaultStore) {
  const ProfileStore store = ProfileStore::make_default();
  ASSERT_EQ(store.profiles.size(), 1u);
  EXPECT_EQ(store.profiles[0], (Profile{"default", "Cá nhân", "#5291DE", 0}));
  EXPECT_EQ(store.next_id, 1u);
  EXPECT_EQ(default_profile_id(store), "default");
  // An empty store still yields a usable id, while a store whose one profile is p3 yields p3, not
  // the fixed word.
  EXPECT_EQ(default_profile_id(ProfileStore{{}, 4}), "default");
  EXPECT_EQ(default_profile_id(ProfileStore{{{"p3", "x", "#000000", 1}}, 4}), "p3");
  EXPECT_EQ(json::to_compact(profile_to_json(store.profiles[0])).value(),
            R"({"color":"#5291DE","created":0,"id":"default","name":"Cá nhân"})");
}

// The palette entry follows the number of profiles already stored: one profile gives entry 1,
// three give entry 3, and eight wrap round to entry 0. Generated names count one higher, so the
// second profile is "Hồ sơ 2".
TEST(Profiles, CreateNamesColoursAndIds) {
  ManualClock clock(1'700'000'000'000);
  ProfileStore store = ProfileStore::make_default();
  EXPECT_EQ(create_profile(store, "", {}, clock, kNoFolders), (Profile{"p1", "Hồ sơ 2", "#4DA6A1", 1'700'000'000'000}));
  EXPECT_EQ(store.next_id, 2u);
  EXPECT_EQ(store.profiles.size(), 2u);

  struct Case {
    const char* name;
    std::optional<std::string_view> color;
    const char* want_name;
    const char* want_color;
  };
  // The store grows with each case, so the order matters. The literal "a\x02" "b" is split because
  // a hex escape would otherwise swallow the b as another digit.
  const std::vector<Case> cases = {
      {"Work", "#1a2b3c", "Work", "#1a2b3c"},                  // small hex letters are kept
      {" \t\x01 ", "#8844CC", "Hồ sơ 4", "#D47A4F"},           // purple falls back to the palette
      {"a\x02" "b", "blue", "ab", "#D8746D"},                 // not a colour
      {"", "#FF00FF", "Hồ sơ 6", "#E3A008"},                  // magenta: hue 300
      {"", "#0000FF", "Hồ sơ 7", "#0000FF"},                  // blue: hue 240
      {"", {}, "Hồ sơ 8", "#5B6675"},
      {"", {}, "Hồ sơ 9", "#5291DE"},                         // eight profiles: entry 0 again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want_name);
    const Profile p = create_profile(store, c.name, c.color, clock, kNoFolders);
    EXPECT_EQ(p.name, c.want_name);
    EXPECT_EQ(p.color, c.want_color);
  }
  EXPECT_EQ(store.profiles.back().id, "p8");
}

// The search starts at next_id 1: p1 and p3 have folders and p2 is in the store, so p4 is taken
// and next_id moves to 5.
TEST(Profiles, CreateNeverReusesAnIdInUse) {
  ManualClock clock;
  ProfileStore store = ProfileStore::make_default();
  store.profiles.push_back({"p2", "kept", "#5291DE", 5});
  store.next_id = 1;  // set back by hand
  // The transparent comparator lets contains take a string_view without building a string.
  const std::set<std::string, std::less<>> folders = {"p1", "p3"};
  const FolderExists on_disk = [&](std::string_view id) { return folders.contains(id); };
  EXPECT_EQ(create_profile(store, "x", {}, clock, on_disk).id, "p4");
  EXPECT_EQ(store.next_id, 5u);
}

TEST(Profiles, ProfileFoldersOfTheDataDirectoryAreTaken) {
  talvo_browser::testing::TempDir dir;
  std::filesystem::create_directories(dir / "Profiles" / "p1");
  ManualClock clock;
  ProfileStore store = ProfileStore::make_default();
  EXPECT_EQ(create_profile(store, "x", {}, clock, profile_folders_on_disk(dir.path())).id, "p2");
}

TEST(Profiles, CleanName) {
  EXPECT_EQ(clean_name(" \x01\x7f\u0085 "), std::nullopt);
  EXPECT_EQ(clean_name(std::string(50, 'n')), std::string(40, 'n'));
  // Control characters go before the cut to 40. Cutting first would count the three of them and
  // leave 17 b's, not 20.
  EXPECT_EQ(clean_name(std::string(20, 'a') + "\x01\x02\x03" + std::string(30, 'b')),
            std::string(20, 'a') + std::string(20, 'b'));
  EXPECT_EQ(clean_name("a \x01"), "a ");  // trimmed before the control character goes
}

TEST(Profiles, Update) {
  ProfileStore store = ProfileStore::make_default();
  store.profiles.push_back({"p1", "one", "#5291DE", 1});
  store.profiles.push_back({"p1", "twin", "#5291DE", 2});
  EXPECT_FALSE(update_profile(store, "p9", "x", {}));
  // True means the id was found, not that something changed: the blank name and the refused purple
  // both leave the old values.
  EXPECT_TRUE(update_profile(store, "p1", "  ", "#8844CC"));
  EXPECT_EQ(store.profiles[1], (Profile{"p1", "one", "#5291DE", 1}));
  EXPECT_TRUE(update_profile(store, "p1", "New", "#00aa00"));
  EXPECT_EQ(store.profiles[1], (Profile{"p1", "New", "#00aa00", 1}));
  // Two profiles share p1, and the edit stops at the first.
  EXPECT_EQ(store.profiles[2].name, "twin");
}

TEST(Profiles, IdForm) {
  // The last id holds the largest 64-bit number; one more is refused below, as are leading zeros
  // and path parts.
  for (const char* good : {"default", "p1", "p0", "p42", "p18446744073709551615"}) EXPECT_TRUE(is_profile_id(good)) << good;
  for (const char* bad : {"", "p", "p01", "P1", "p1a", "p-1", "../p1", "p1/..", "Default", "p18446744073709551616", "q1"})
    EXPECT_FALSE(is_profile_id(bad)) << bad;
}

}  // namespace
}  // namespace talvo_browser::core::profiles
