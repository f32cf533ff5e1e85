// profiles.json: the exact text written, and the reading rules.

#include <gtest/gtest.h>

#include "core/profiles.h"

namespace talvo_browser::core::profiles {
namespace {

TEST(ProfilesFile, DefaultStoreText) {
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
      ASSERT_TRUE(read) << read.error().text();
      EXPECT_EQ(*read, c.want);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().text(), c.error);
    }
  }
}

}  // namespace
}  // namespace talvo_browser::core::profiles
