/*
 * Checks how settings text becomes a settings record, down to the exact error wording and
 * position. Valid text may be an object, where missing keys keep their defaults, or an array in
 * key order, where two missing positions get other values than the defaults. The array tests build
 * their input from the written defaults, so they follow the key table instead of a copied list.
 * Refusals are compared as complete strings, because both the message and the column are part of
 * what is tested.
 */
#include "core/settings/reader.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "core/settings/keys.h"
#include "core/settings/value.h"

namespace talvo_browser::core::settings {
namespace {

// Text that is accepted gives "read", so a case that should have failed shows up as a plain
// mismatch and not as a bad access.
std::string error_of(std::string_view text) {
  auto r = parse_settings(text);
  return r ? "read" : r.error().text();
}

// A complete value of the wrong type is reported at its last character: in {"devTools": null} the
// null ends at column 17. Broken syntax is mostly reported at the character that cannot continue,
// and input that ends early at the last character present, which is column 0 for empty text.
TEST(SettingsReader, RefusesWithMessageAndPosition) {
  // Some pairs look alike but pin different rules. A repeated key is reported at its closing
  // quote, column 23, when a colon follows directly, and one column later otherwise. A number
  // above the 64-bit range turns into floating point, hence the rounded digits in its message,
  // while one just above 32 bits stays an integer. Bad bytes in a string are found at its closing
  // quote. An enumeration refuses null without reading it, so the column is where the null starts.
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {R"({"theme":"dark","theme":"light"})", "duplicate field `theme` at line 1 column 23"},
      {R"({"theme":"dark","theme" 5})", "duplicate field `theme` at line 1 column 24"},
      {R"({"theme":"dark","theme"})", "duplicate field `theme` at line 1 column 24"},
      {R"({"devTools": null})", "invalid type: null, expected a boolean at line 1 column 17"},
      {R"({"devTools": tru})", "expected ident at line 1 column 17"},
      {R"({"devTools": tru)", "EOF while parsing a value at line 1 column 16"},
      {R"({"x": [fals)", "EOF while parsing a value at line 1 column 11"},
      {R"({"syncSource": nul)", "EOF while parsing a value at line 1 column 18"},
      {R"({"sidebarWidth": -)", "invalid number at line 1 column 18"},
      {R"({"devTools": "true"})", "invalid type: string \"true\", expected a boolean at line 1 column 19"},
      {R"({"sidebarWidth": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 19"},
      {R"({"sidebarWidth": 264.0})", "invalid type: floating point `264.0`, expected u32 at line 1 column 22"},
      {R"({"sidebarWidth": 4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 27"},
      {R"({"sidebarWidth": 01})", "invalid number at line 1 column 19"},
      {R"({"sidebarWidth": +1})", "expected value at line 1 column 18"},
      {R"({"sidebarWidth": 1e999})", "number out of range at line 1 column 22"},
      {R"({"lastUpdateCheck": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 22"},
      {R"({"lastUpdateCheck": 18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 40"},
      {R"({"accent": 5})", "invalid type: integer `5`, expected a string at line 1 column 12"},
      {R"({"accent": "\q"})", "invalid escape at line 1 column 14"},
      {"{\"accent\": \"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
      {R"({"accent": "\ud800"})", "unexpected end of hex escape at line 1 column 19"},
      {R"({"accent": "\ud800\u0041"})", "lone leading surrogate in hex escape at line 1 column 24"},
      {"{\"accent\": \"\xff\"}", "invalid unicode code point at line 1 column 14"},
      {R"({"accent": "abc)", "EOF while parsing a string at line 1 column 15"},
      {R"({"filterLists": [1]})", "invalid type: integer `1`, expected a string at line 1 column 18"},
      {R"({"filterLists": null})", "invalid type: null, expected a sequence at line 1 column 20"},
      {R"({"window": null})", "invalid type: null, expected struct WindowState at line 1 column 15"},
      {R"({"theme": null})", "expected value at line 1 column 11"},
      {R"({"theme": "Dark"})", "unknown variant `Dark`, expected one of `system`, `light`, `dark` at line 1 column 16"},
      {R"({"miniPlayerPos": [10]})", "invalid length 1, expected a tuple of size 2 at line 1 column 22"},
      {R"({"miniPlayerPos": [10, 20, 30]})", "trailing characters at line 1 column 28"},
      {R"({"miniPlayerPos": nul})", "expected ident at line 1 column 22"},
      {R"({"miniPlayerPos": 5})", "invalid type: integer `5`, expected a tuple of size 2 at line 1 column 19"},
      {R"({"syncSource": nil})", "expected ident at line 1 column 17"},
      {R"({,"theme":"dark"})", "key must be a string at line 1 column 2"},
      {R"({"theme":"dark",})", "trailing comma at line 1 column 17"},
      {R"({"theme":"dark" "x":1})", "expected `,` or `}` at line 1 column 17"},
      {R"({"theme" "dark"})", "expected `:` at line 1 column 10"},
      {R"({"theme":"dark")", "EOF while parsing an object at line 1 column 15"},
      {R"({"theme":"dark",)", "EOF while parsing a value at line 1 column 16"},
      {R"({"x":[1,]})", "trailing comma at line 1 column 9"},
      {R"({"x":[1})", "expected `,` or `]` at line 1 column 8"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"{}\f", "trailing characters at line 1 column 3"},
      {"5", "invalid type: integer `5`, expected struct Settings at line 1 column 1"},
      {"\"s\"", "invalid type: string \"s\", expected struct Settings at line 1 column 3"},
      {"null", "invalid type: null, expected struct Settings at line 1 column 4"},
      {"]", "expected value at line 1 column 1"},
      {"{\n  \"motion\": 1\n}", "invalid type: integer `1`, expected a boolean at line 2 column 13"},
      {"{\r\n\"motion\": 1}", "invalid type: integer `1`, expected a boolean at line 2 column 11"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(error_of(text), error) << text;
}

TEST(SettingsReader, ArrayFormLengthRules) {
  // Every default value in key order makes an 83-element array.
  json::Value value = settings_to_value(Settings::defaults());
  std::string full = "[";
  // Elements are looked up by name in key table order, because the position in the array decides
  // which setting a value belongs to.
  for (std::size_t i = 0; i < kKeyCount; ++i) full += (i ? "," : "") + *json::to_compact(value[std::string(kKeyNames[i])]);
  EXPECT_EQ(parse_settings(full + "]").value(), Settings::defaults());
  // After the last element, a comma and a bracket are a trailing comma, and a comma with another
  // value is trailing characters. Both point at what follows the comma, hence size plus 2; a comma
  // at the very end is reported itself, at size plus 1.
  EXPECT_EQ(error_of(full + ",]"), fmt::format("trailing comma at line 1 column {}", full.size() + 2));
  EXPECT_EQ(error_of(full + ",false]"), fmt::format("trailing characters at line 1 column {}", full.size() + 2));
  EXPECT_EQ(error_of(full + ","), fmt::format("trailing characters at line 1 column {}", full.size() + 1));
  EXPECT_EQ(error_of(full), fmt::format("EOF while parsing a list at line 1 column {}", full.size()));
  EXPECT_EQ(error_of(full + " x"), fmt::format("trailing characters at line 1 column {}", full.size() + 2));
  EXPECT_EQ(error_of("[\"vertical\","), "EOF while parsing a value at line 1 column 12");
  EXPECT_EQ(error_of("[\"vertical\" 5]"), "expected `,` or `]` at line 1 column 13");
  EXPECT_EQ(error_of("[\"vertical\""), "EOF while parsing a list at line 1 column 11");
  // The first setting is an enumeration, which refuses null unread at column 2. The third is a
  // boolean, which reads the null through to column 20 before refusing it.
  EXPECT_EQ(error_of("[null]"), "expected value at line 1 column 2");
  EXPECT_EQ(error_of("[\"vertical\",264,null]"), "invalid type: null, expected a boolean at line 1 column 20");
}

// The record a text gives: the defaults with the changes made by `edit`.
struct ReadCase {
  const char* text;
  std::function<void(Settings&)> edit;
};

TEST(SettingsReader, ReadsKeysAndLeavesTheRestAtDefaults) {
  const ReadCase cases[] = {
      {"{}", [](Settings&) {}},
      {" \t\r\n{ } \n", [](Settings&) {}},
      {R"({"theme":"dark"})", [](Settings& s) { s.theme = Theme::Dark; }},
      {R"({"th\u0065me":"dark"})", [](Settings& s) { s.theme = Theme::Dark; }},
      {R"({"Theme":"dark","theme ":1})", [](Settings&) {}},
      {R"({"x":[[[{"a":[1,-0.5e3,"\ud800"]}]]],"x":{"b":null},"x":true})", [](Settings&) {}},
      {R"({"miniPlayerPos":null,"syncSource":null})", [](Settings&) {}},
      {R"({"miniPlayerPos":[-5,7]})", [](Settings& s) { s.mini_player_pos = MiniPlayerPos{-5, 7}; }},
      {R"({"syncSource":{"browser":"edge"}})", [](Settings& s) { s.sync_source = SyncSource{"edge"}; }},
      {R"({"sidebarWidth":4294967295,"lastUpdateCheck":18446744073709551615})",
       [](Settings& s) {
         // The largest values the two number types hold; one more is refused in the error cases.
         s.sidebar_width = 4294967295u;
         s.last_update_check = UINT64_MAX;
       }},
      {R"({"floatMigrated":false,"accent":"é\n","filterLists":[],"preload":"full"})",
       [](Settings& s) {
         s.float_migrated = false;
         s.accent = "é\n";
         // An empty list in the text replaces the default list; it does not count as missing.
         s.filter_lists.clear();
         s.preload = Preload::Full;
       }},
      {R"({"hiddenElements":{"b":["x"],"a":["y","y"]},"boosts":{"a":{"on":false}}})",
       [](Settings& s) {
         s.hidden_elements = {{"a", {"y", "y"}}, {"b", {"x"}}};
         s.boosts = {{"a", Boost{false}}};
       }},
      {"[]", [](Settings& s) {
         // A short array leaves floatMigrated false and lastRunVersion empty, while an object
         // without these keys keeps the defaults. Each array case that stops before them needs
         // these two changes.
         s.float_migrated = false;
         s.last_run_version.clear();
       }},
      {"[ \n ]", [](Settings& s) {
         s.float_migrated = false;
         s.last_run_version.clear();
       }},
      {R"(["vertical",300,true])", [](Settings& s) {
         s.tab_layout = TabLayout::Vertical;
         s.sidebar_width = 300;
         s.sidebar_collapsed = true;
         s.float_migrated = false;
         s.last_run_version.clear();
       }},
  };
  for (const ReadCase& c : cases) {
    // Starting from the defaults means a setting changed by accident fails the comparison too.
    Settings expected = Settings::defaults();
    c.edit(expected);
    auto read = parse_settings(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error().text();
    EXPECT_EQ(*read, expected) << c.text;
  }
}

TEST(SettingsReader, ArrayPositionsWithRulesOfTheirOwn) {
  json::Value value = settings_to_value(Settings::defaults());
  // Gives the first n default values as a closed array, so the positions used below count from 1.
  auto prefix = [&](std::size_t n) {
    std::string text = "[";
    for (std::size_t i = 0; i < n; ++i) text += (i ? "," : "") + *json::to_compact(value[std::string(kKeyNames[i])]);
    return text + "]";
  };
  // Ending before floatMigrated (position 22) or lastRunVersion (position 59).
  EXPECT_FALSE(parse_settings(prefix(21))->float_migrated);
  // One element more brings in the written default, true, so the change between 21 and 22 shows
  // exactly which position matters.
  EXPECT_TRUE(parse_settings(prefix(22))->float_migrated);
  EXPECT_EQ(parse_settings(prefix(58))->last_run_version, "");
  EXPECT_EQ(parse_settings(prefix(59))->last_run_version, "0.1.29");
  // miniPlayerPos (71) and syncSource (81) take null; they are null in the defaults.
  EXPECT_TRUE(parse_settings(prefix(83)));
  // A wrong value at position 83 refuses the whole array.
  std::string bad = prefix(82);
  // Turns the closing bracket into a comma, so the 1 added next becomes element 83 and sits one
  // column past the text so far.
  bad.back() = ',';
  EXPECT_EQ(error_of(bad + "1]"),
            fmt::format("invalid type: integer `1`, expected a boolean at line 1 column {}", bad.size() + 1));
}

TEST(SettingsReader, NestingIsLimitedTo127Levels) {
  // The settings object is the first level; an unknown value may add 126 more.
  auto nested = [](int levels) { return "{\"x\":" + std::string(levels, '[') + std::string(levels, ']') + "}"; };
  EXPECT_TRUE(parse_settings(nested(126)));
  // The text before the brackets takes 5 columns, so the 127th bracket, the first one too deep, is
  // at column 132. The million brackets below stop at the same place.
  EXPECT_EQ(error_of(nested(127)), "recursion limit exceeded at line 1 column 132");
  // Far deeper input is refused the same way, without using up the stack.
  EXPECT_EQ(error_of("{\"x\":" + std::string(1'000'000, '[')), "recursion limit exceeded at line 1 column 132");
}

}  // namespace
}  // namespace talvo_browser::core::settings
