// session.json: the exact text written, and the reading rules.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "core/tabs/tabs.h"
#include "test_support.h"

namespace talvo_browser::core::tabs {
namespace {

// Covers both shapes a tab takes in the file: the first has no group and space 0, the second names
// group 3 and space 2, and its title holds quotes that need escaping. Both active and split hold
// positions in tabs, not ids.
SavedSession sample() {
  SavedSession s;
  s.tabs = {{"default", "https://a.test/", "A", true, {}, 0}, {"work", "https://b.test/", "B \"q\"", false, 3, 2}};
  s.groups = {{3, "work", "G", "#5291DE", false}};
  s.active = 1;
  s.collapsed_profiles = {"incognito"};
  s.split = SavedSplit{0, 1, 0.25};
  return s;
}

// The whole text is compared, so key order, indent and the missing final newline are all fixed. A
// missing group is written as null, but space 0 is left out, and with no further windows there is
// no windows key.
TEST(SessionFile, WritesThePrettyFormInDeclarationOrder) {
  EXPECT_EQ(serialize_saved_session(sample()).value(), R"({
  "tabs": [
    {
      "profile": "default",
      "url": "https://a.test/",
      "title": "A",
      "pinned": true,
      "group": null
    },
    {
      "profile": "work",
      "url": "https://b.test/",
      "title": "B \"q\"",
      "pinned": false,
      "group": 3,
      "space": 2
    }
  ],
  "groups": [
    {
      "id": 3,
      "profile": "work",
      "name": "G",
      "color": "#5291DE",
      "collapsed": false
    }
  ],
  "active": 1,
  "collapsedProfiles": [
    "incognito"
  ],
  "split": {
    "a": 0,
    "b": 1,
    "ratio": 0.25
  }
})");
  // Empty lists and a missing active tab are still written, as [] and null; a missing split leaves
  // no key.
  EXPECT_EQ(serialize_saved_session(SavedSession{}).value(), R"({
  "tabs": [],
  "groups": [],
  "active": null,
  "collapsedProfiles": []
})");
}

// Values sit at the edges: negative positions, and 4294967295, the largest width that 32 unsigned
// bits hold.
TEST(SessionFile, FurtherWindowsFollowTheMainOne) {
  SavedSession s;
  SavedWindow maximized;
  maximized.tabs = {{"default", "https://m.test/", "", false, {}, 0}};
  maximized.x = -1, maximized.y = -1, maximized.maximized = true;
  SavedWindow placed;
  placed.x = -20, placed.y = 30, placed.width = 4294967295u, placed.height = 600;
  s.windows = {maximized, placed};
  const std::string text = serialize_saved_session(s).value();
  // A window writes the same keys as the main session, then its place and size. The comma at the
  // end shows that the second window follows.
  EXPECT_NE(text.find(R"(  "windows": [
    {
      "tabs": [
        {
          "profile": "default",
          "url": "https://m.test/",
          "title": "",
          "pinned": false,
          "group": null
        }
      ],
      "groups": [],
      "active": null,
      "collapsedProfiles": [],
      "x": -1,
      "y": -1,
      "width": 0,
      "height": 0,
      "maximized": true
    },)"),
            std::string::npos)
      << text;
  EXPECT_EQ(parse_saved_session(text).value(), s);
}

TEST(SessionFile, WhatIsWrittenReadsBackIdentically) {
  SavedSession s = sample();
  const SavedSession part = sample();
  SavedWindow w{part.tabs, part.groups, part.active, part.collapsed_profiles, part.split};
  // The sum is 0.30000000000000004, so a writer that shortened it to 0.3 would fail the equality
  // below.
  w.split->ratio = 0.1 + 0.2;  // needs all seventeen digits
  w.x = std::numeric_limits<std::int32_t>::min();
  w.height = 1;
  s.windows = {w, SavedWindow{}};
  const std::string text = serialize_saved_session(s).value();
  const SavedSession back = parse_saved_session(text).value();
  EXPECT_EQ(back, s);
  // Equal text on a second write shows that reading added nothing the writer would put in the
  // file.
  EXPECT_EQ(serialize_saved_session(back).value(), text);
}

// JSON has no spelling for NaN or infinity, and written as they are they would make the file
// unreadable. With 0.5 the split survives and loses just its ratio.
TEST(SessionFile, ARatioThatIsNotFiniteIsWrittenAsAnEvenSplit) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SavedSession s = sample();
    s.split->ratio = bad;
    const SavedSession back = parse_saved_session(serialize_saved_session(s).value()).value();
    ASSERT_TRUE(back.split);
    EXPECT_EQ(back.split->ratio, 0.5);
  }
}

TEST(SessionFile, ReadingRules) {
  struct Case {
    std::string text;
    std::string error;  // empty: reads
  };
  // The outer object is the first level: 126 arrays inside make 127 levels, one more is refused.
  const std::string deep = std::string(126, '[') + std::string(126, ']');
  // With the object around them these 127 arrays reach level 128. The seven characters before them
  // put the refusal at column 7 + 127 = 134, the bracket that goes too deep.
  const std::string too_deep = std::string(127, '[') + std::string(127, ']');
  // Columns count from 1: in the first refused text the null fills columns 9 to 12, so the error
  // says 12. A missing field is reported at the closing brace, a repeated one at the end of its
  // second key. Records may be arrays in field order, where optional elements at the end can be
  // left out but required ones cannot. Unknown keys are skipped. A null is fine for active and
  // split, but not for tabs or pinned.
  const std::vector<Case> cases = {
      {"{}", ""},
      {" [] \n", ""},
      {R"({"split":null,"active":null})", ""},
      {R"({"tabs":[["default","https://a.test/"]]})", ""},
      {R"({"tabs":[{"url":"u","profile":"p","extra":{"deep":[1,{"x":null}]}}],"zzz":[]})", ""},
      {R"({"windows":[{"x":-1,"y":-1,"width":0,"height":0,"maximized":true}]})", ""},
      {R"({"windows":[[[],[],null,[],null,5]]})", ""},
      {R"({"tabs":null})", "invalid type: unit value, expected a sequence at line 1 column 12"},
      {R"({"tabs":[{"profile":"default"}]})", "missing field `url` at line 1 column 30"},
      {R"({"groups":[{"id":1,"profile":"p","name":"n"}]})", "missing field `color` at line 1 column 44"},
      {R"({"tabs":[],"tabs":[]})", "duplicate field `tabs` at line 1 column 17"},
      {R"({"windows":[{"x":3000000000}]})", "invalid value: integer `3000000000`, expected i32 at line 1 column 27"},
      {R"({"windows":[{"width":-1}]})", "invalid value: integer `-1`, expected u32 at line 1 column 23"},
      {R"({"tabs":[{"profile":"p","url":"u","group":1.5}]})", "invalid type: floating point `1.5`, expected u64 at line 1 column 45"},
      {R"({"tabs":[{"profile":"p","url":"u","space":4294967296}]})", "invalid value: integer `4294967296`, expected u32 at line 1 column 52"},
      {R"({"tabs":[{"profile":"p","url":"u","pinned":null}]})", "invalid type: unit value, expected a boolean at line 1 column 47"},
      {R"({"tabs":[["default"]]})", "invalid length 1, expected struct SavedTab with 6 elements at line 1 column 20"},
      {R"({"tabs":[["p","u","t",false,null,0,1]]})", "trailing characters at line 1 column 36"},
      {R"({"split":{"a":0,"b":1}})", "missing field `ratio` at line 1 column 22"},
      {R"({"split":[0]})", "invalid length 1, expected struct SavedSplit with 3 elements at line 1 column 12"},
      {R"({"active":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 12"},
      {"5", "invalid type: integer `5`, expected struct SavedSession at line 1 column 1"},
      {R"({"tabs":["x"]})", "invalid type: string \"x\", expected struct SavedTab at line 1 column 12"},
      {R"({"groups":[7]})", "invalid type: integer `7`, expected struct TabGroup at line 1 column 12"},
      {R"({"windows":[true]})", "invalid type: boolean `true`, expected struct SavedWindow at line 1 column 16"},
      {R"({"split":"a"})", "invalid type: string \"a\", expected struct SavedSplit at line 1 column 12"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\"tabs\":[{\"profile\":\"p\\u00e9\",\"url\":\"\xff\"}]}", "invalid unicode code point at line 1 column 39"},
      {R"({"zzz":)" + deep + "}", ""},
      {R"({"zzz":)" + too_deep + "}", "recursion limit exceeded at line 1 column 134"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = parse_saved_session(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(read) << read.error().text();
    } else {
      // A read that wrongly succeeds has no error text, so the test returns before asking for it.
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().text(), c.error);
    }
  }
}

// Two array elements are enough for a tab; title, pinned, group and space take their defaults. The
// window is an object without width, which becomes 0.
TEST(SessionFile, ReadDefaults) {
  const SavedSession s =
      parse_saved_session(R"({"tabs":[["default","https://a.test/"]],"windows":[{"x":-1,"y":-1,"maximized":true}]})").value();
  ASSERT_EQ(s.tabs.size(), 1u);
  EXPECT_EQ(s.tabs[0], (SavedTab{"default", "https://a.test/", "", false, {}, 0}));
  EXPECT_FALSE(s.active);
  EXPECT_FALSE(s.split);
  ASSERT_EQ(s.windows.size(), 1u);
  EXPECT_EQ(s.windows[0].x, -1);
  EXPECT_EQ(s.windows[0].width, 0u);
  EXPECT_TRUE(s.windows[0].maximized);
}

TEST(SessionFile, ThroughTheStateStore) {
  talvo_browser::testing::TempDir dir;
  talvo_browser::testing::LogCapture log;
  const auto file = dir / "session.json";
  // A missing file gives an empty session, and loading does not create it.
  EXPECT_EQ(load_session(file), SavedSession{});
  EXPECT_FALSE(std::filesystem::exists(file));

  SavedSession s = sample();
  s.windows = {SavedWindow{}};
  ASSERT_TRUE(save_session(file, s));
  EXPECT_EQ(load_session(file), s);
  EXPECT_FALSE(std::filesystem::exists(dir / "session.tmp"));

  // The null makes parsing fail. The load still returns an empty session, and a file with .bad in
  // place of the last extension appears, so session.crashed.json leads to session.crashed.bad.
  talvo_browser::testing::write_file(dir / "session.crashed.json", R"({"tabs":null})");
  EXPECT_EQ(load_session(dir / "session.crashed.json"), SavedSession{});
  EXPECT_TRUE(std::filesystem::exists(dir / "session.crashed.bad"));
  std::vector<std::string> lines;
  for (const auto& line : log.lines())
    if (line.target == "talvo_browser::core::paths") lines.push_back(line.message);
  // One line in all: loading the missing file and the good session logged nothing under this
  // target.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "không đọc được " + (dir / "session.crashed.json").string() +
                                        ": invalid type: unit value, expected a sequence at line 1 column 12");
}

}  // namespace
}  // namespace talvo_browser::core::tabs
