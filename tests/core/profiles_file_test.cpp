// profiles.json: the exact text written, and the reading rules.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/profiles.h"
#include "test_support.h"

namespace talvo_browser::core::profiles {
namespace {

TEST(ProfilesFile, DefaultStoreText) {
  // The text is compared byte for byte: two spaces of indent, letters outside ASCII written as
  // they are, and no line break at the end.
  EXPECT_EQ(serialize_profile_store(ProfileStore::make_default()).value(), R"({
  "profiles": [
    {
      "id": "default",
      "name": "Cá nhân",
      "color": "#5291DE",
      "created": 0
    }
  ],
  "nextId": 1
})");
}

TEST(ProfilesFile, WhatIsWrittenReadsBackIdentically) {
  ProfileStore store = ProfileStore::make_default();
  // The name needs escapes for its quotes and tab. The number is the largest 64-bit unsigned
  // value, which would lose digits if it passed through a double.
  store.profiles.push_back({"p7", "Công việc \"A\"\t", "#1a2b3c", 18446744073709551615u});
  store.next_id = 8;
  const std::string text = serialize_profile_store(store).value();
  EXPECT_EQ(parse_profile_store(text).value(), store);
}

TEST(ProfilesFile, ReadingRules) {
  const Profile kDefault = ProfileStore::make_default().profiles.front();
  struct Case {
    std::string text;
    std::string error;  // empty: reads as `want`
    ProfileStore want{};
  };
  // Objects may also be given as arrays in field order: in [[["p2","n","c",5]]] the outer array is
  // the store, the next its list and the inner one a profile. "created" may be left out and reads
  // as 0, but "color" may not. An absent list gives the default profile, whereas an empty list
  // stays empty at this stage. Columns count from 1 and mark where reading stopped: in
  // {"nextId":-1} the last digit is at column 12.
  const std::vector<Case> cases = {
      {R"({"profiles":[],"nextId":9})", "", {{}, 9}},
      {R"({"nextId":4})", "", {{kDefault}, 4}},
      {R"({"profiles":[{"id":"p2","name":"n","color":"#000000"}]})", "", {{{"p2", "n", "#000000", 0}}, 1}},
      {R"([[["p2","n","c",5]]])", "", {{{"p2", "n", "c", 5}}, 1}},
      {R"({"x":{"y":[]},"nextId":2,"profiles":[{"created":3,"zz":1,"color":"c","name":"n","id":"default"}]})", "",
       {{{"default", "n", "c", 3}}, 2}},
      {"[]", "", ProfileStore::make_default()},
      {R"({"profiles":[{"id":"p2","name":"n"}]})", "missing field `color` at line 1 column 35"},
      {R"({"profiles":[["p2","n"]]})", "invalid length 2, expected struct Profile with 4 elements at line 1 column 23"},
      {R"({"profiles":[{"id":"p2","id":"p3"}]})", "duplicate field `id` at line 1 column 28"},
      {R"({"nextId":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 12"},
      {R"({"nextId":1.0})", "invalid type: floating point `1.0`, expected u64 at line 1 column 13"},
      {R"({"nextId":1,"x":0} {})", "trailing characters at line 1 column 20"},
      {R"("profiles")", "invalid type: string \"profiles\", expected struct ProfileStore at line 1 column 10"},
      {R"({"profiles":[null]})", "invalid type: unit value, expected struct Profile at line 1 column 17"},
      {R"([[],1,2])", "trailing characters at line 1 column 7"},
      // An id names a folder: only the program's own forms are read.
      {R"({"profiles":[{"id":"../x","name":"n","color":"c"}]})", "invalid value: string \"../x\", expected a profile id at line 1 column 25"},
      {R"({"profiles":[["p01","n","c"]]})", "invalid value: string \"p01\", expected a profile id at line 1 column 19"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = parse_profile_store(c.text);
    if (c.error.empty()) {
      // Stops here on a failed read, since the next line dereferences the result.
      ASSERT_TRUE(read) << read.error().text();
      EXPECT_EQ(*read, c.want);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().text(), c.error);
    }
  }
}

// This fixture installs no vault key, and the save test compares the file with plain JSON. A key
// left loaded by another test in the same process would make that comparison fail.
class ProfilesStoreTest : public ::testing::Test {
 protected:
  talvo_browser::testing::TempDir dir;
  talvo_browser::testing::LogCapture log;

  // What the store and the profiles say (the vault's lines about its key are its own).
  std::vector<talvo_browser::testing::LogLine> lines() const {
    std::vector<talvo_browser::testing::LogLine> out;
    for (const auto& line : log.lines())
      if (line.target != "talvo_browser::core::vault") out.push_back(line);
    return out;
  }
};

TEST_F(ProfilesStoreTest, AFirstStartWritesNothing) {
  EXPECT_EQ(load(dir.path()), ProfileStore::make_default());
  EXPECT_FALSE(std::filesystem::exists(dir / "profiles.json"));
  EXPECT_EQ(profiles_file(dir.path()), dir / "profiles.json");
}

// load is stricter than parse_profile_store, which keeps an empty list. Here an empty list
// replaces the whole store, so the 9 is lost and next_id is 1 again. A file without a list keeps
// its nextId of 4. Neither case is logged.
TEST_F(ProfilesStoreTest, AnEmptyListIsTheDefaultStore) {
  talvo_browser::testing::write_file(dir / "profiles.json", R"({"profiles":[],"nextId":9})");
  EXPECT_EQ(load(dir.path()), ProfileStore::make_default());
  talvo_browser::testing::write_file(dir / "profiles.json", R"({"nextId":4})");
  EXPECT_EQ(load(dir.path()).next_id, 4u);
  EXPECT_TRUE(lines().empty());
}

// One profile without a color makes the whole file unreadable. The default store is returned and
// no part of the file is used.
TEST_F(ProfilesStoreTest, AnUnreadableFileIsSetAside) {
  talvo_browser::testing::write_file(dir / "profiles.json", R"({"profiles":[{"id":"p1","name":"n"}]})");
  EXPECT_EQ(load(dir.path()), ProfileStore::make_default());
  EXPECT_TRUE(std::filesystem::exists(dir / "profiles.bad"));
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0].target, "talvo_browser::core::paths");
}

TEST_F(ProfilesStoreTest, SaveWritesThePrettyTextAndReportsAFailure) {
  ProfileStore store = ProfileStore::make_default();
  store.profiles.push_back({"p1", "Việc", "#4DA6A1", 1700000000000});
  store.next_id = 2;
  save(dir.path(), store);
  EXPECT_EQ(talvo_browser::testing::read_file(dir / "profiles.json"), serialize_profile_store(store).value());
  EXPECT_EQ(load(dir.path()), store);
  EXPECT_TRUE(lines().empty());

  std::filesystem::remove(dir / "profiles.json");
  // A folder that is not empty now stands at the file's own path, so the save cannot put its file
  // there.
  std::filesystem::create_directories(dir / "profiles.json" / "in-the-way");
  save(dir.path(), store);
  // The capture covers the whole test, so this also shows that the earlier save and load added no
  // line. The failure is reported through the log under the profiles target, not under the one for
  // paths.
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0].level, log::Level::Error);
  EXPECT_EQ(lines()[0].target, "talvo_browser::core::profiles");
  EXPECT_TRUE(lines()[0].message.starts_with("lưu hồ sơ thất bại: ")) << lines()[0].message;
}

}  // namespace
}  // namespace talvo_browser::core::profiles
