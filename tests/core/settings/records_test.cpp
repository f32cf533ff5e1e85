/*
 * Checks the readers and writers of the single settings records, enumerations, maps and lists.
 * Each type can be read in two ways, straight from text or from an already parsed value, and a
 * shared checker runs every table case through both. The two mostly agree apart from the position
 * in the error, and the tables spell out where they do not: text is judged piece by piece as it is
 * read, while a parsed value is already complete, with its repeated names merged. Text that cannot
 * be parsed at all goes through the text readers alone.
 */
#include "core/settings/records.h"

#include <gtest/gtest.h>

#include <variant>

#include "core/settings/reader.h"

namespace talvo_browser::core::settings {
namespace {

// What a read gives: the record, or the exact error text.
template <class T>
using Outcome = std::variant<T, std::string>;

// Each case is read twice: from text (errors carry a position) and from the value parsed
// from the same text (no position). Where the two differ the case gives both.
template <class T>
struct Case {
  // Must be valid JSON as a whole, because the checker also parses it into a value and stops if
  // that fails.
  const char* json;
  Outcome<T> text;
  std::optional<Outcome<T>> value;  // when unset, the same as `text` without position
};

// Turns a result into the same variant the tables use, so one comparison covers both records and
// errors.
template <class T>
Outcome<T> outcome(const json::Result<T>& r) {
  if (r) return *r;
  return r.error().text();
}

// Searches from the end, so only the position at the tail is cut, even if the message quotes
// similar words.
std::string without_position(const std::string& text) {
  auto at = text.rfind(" at line ");
  return at == std::string::npos ? text : text.substr(0, at);
}

// The error of a text that no value can be parsed from.
template <class T>
std::string text_error(json::Result<T> (*from_text)(json::Reader&), const char* json) {
  // Uses the options of the settings reader, so limits and checks match those of a full settings
  // read.
  json::Reader reader(json, settings_reader_options());
  auto r = from_text(reader);
  return r ? "read" : r.error().text();
}

// Reads the text first, then the parsed value, and compares each with its own expectation. A new
// case needs a third entry only if the two outcomes differ by more than the position.
template <class T>
void check(const std::vector<Case<T>>& cases, json::Result<T> (*from_text)(json::Reader&),
           json::Result<T> (*from_value)(json::Value)) {
  for (const Case<T>& c : cases) {
    json::Reader reader(c.json, settings_reader_options());
    auto text = from_text(reader);
    // The end of the input is checked just after a successful read; after an error the reader has
    // stopped partway, and the rest means nothing.
    if (text) {
      auto end = reader.finish();
      EXPECT_TRUE(end) << c.json << ": " << end.error().text();
    }
    EXPECT_EQ(outcome(text), c.text) << c.json;

    Outcome<T> expected_value = c.value ? *c.value : c.text;
    // Only an expected error is a string, so expected records pass through unchanged.
    if (auto* message = std::get_if<std::string>(&expected_value)) *message = without_position(*message);
    auto parsed = json::parse(c.json);
    ASSERT_TRUE(parsed) << c.json;
    EXPECT_EQ(outcome(from_value(std::move(*parsed))), expected_value) << c.json << " (value)";
  }
}

// Both fields are required, and the first missing one in declared order is named, so {} complains
// about host. A repeated host is an error in text, but parsing into a value keeps the last one, so
// that route gives b. A third array element is trailing characters in text and a wrong length in a
// value.
TEST(SettingsRecords, TimeLimit) {
  check<TimeLimit>(
      {
          {R"({"host":"alpha","minutes":30})", TimeLimit{"alpha", 30}},
          {R"(["alpha",30])", TimeLimit{"alpha", 30}},
          {R"({"minutes":30,"host":"alpha","extra":[{"deep":[1,2]}]})", TimeLimit{"alpha", 30}},
          {R"({"host":"alpha"})", "missing field `minutes` at line 1 column 16"},
          {R"({})", "missing field `host` at line 1 column 2"},
          {R"({"minutes":1})", "missing field `host` at line 1 column 13"},
          {R"({"Host":"alpha","minutes":1})", "missing field `host` at line 1 column 28"},
          {R"(["alpha"])", "invalid length 1, expected struct TimeLimit with 2 elements at line 1 column 9"},
          {R"([])", "invalid length 0, expected struct TimeLimit with 2 elements at line 1 column 2"},
          {R"(["alpha",30,1])", "trailing characters at line 1 column 13",
           "invalid length 3, expected fewer elements in array"},
          {R"({"host":"a","minutes":4294967295})", TimeLimit{"a", 4294967295u}},
          {R"({"host":"a","minutes":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 24"},
          {R"({"host":"a","minutes":4294967296})",
           "invalid value: integer `4294967296`, expected u32 at line 1 column 32"},
          {R"({"host":"a","minutes":30.0})", "invalid type: floating point `30.0`, expected u32 at line 1 column 26"},
          {R"({"host":"a","minutes":3e1})", "invalid type: floating point `30.0`, expected u32 at line 1 column 25"},
          {R"({"host":"a","minutes":"30"})", "invalid type: string \"30\", expected u32 at line 1 column 26"},
          {R"({"host":"a","host":"b","minutes":1})", "duplicate field `host` at line 1 column 18",
           TimeLimit{"b", 1}},
          {R"("alpha")", "invalid type: string \"alpha\", expected struct TimeLimit at line 1 column 7"},
          {R"(null)", "invalid type: null, expected struct TimeLimit at line 1 column 4"},
      },
      time_limit_from_text, time_limit_from_value);
  // The repeat is refused before its colon is looked at.
  EXPECT_EQ(text_error(time_limit_from_text, R"({"host":"a","host" 5})"), "duplicate field `host` at line 1 column 19");
  // The comma is at column 24; the error points at the brace after it.
  EXPECT_EQ(text_error(time_limit_from_text, R"({"host":"a","minutes":1,})"), "trailing comma at line 1 column 25");
}

TEST(SettingsRecords, BoostSpaceWindowSyncSource) {
  // Every field here has a default, so {} and a short array are both fine, unlike for TimeLimit.
  // The array order is on, font, look, css, whatever order the object form uses.
  check<Boost>(
      {
          {R"({})", Boost{true, "", "", ""}},
          {R"([false])", Boost{false, "", "", ""}},
          {R"({"css":"a{}","on":false,"font":"serif","look":"dark"})", Boost{false, "serif", "dark", "a{}"}},
          {R"({"on":null})", "invalid type: null, expected a boolean at line 1 column 10"},
          {R"([true,"","","",1])", "trailing characters at line 1 column 16",
           "invalid length 5, expected fewer elements in array"},
      },
      boost_from_text, boost_from_value);
  // The array order puts profile right after id, so [2,"p1"] sets the profile and not the name. A
  // lone "p1" is read as the id and refused for its type.
  check<Space>(
      {
          {R"({})", Space{0, "", "Chung", "#8A94A6"}},
          {R"({"id":3})", Space{3, "", "Chung", "#8A94A6"}},
          {R"([2,"p1"])", Space{2, "p1", "Chung", "#8A94A6"}},
          {R"(["p1"])", "invalid type: string \"p1\", expected u32 at line 1 column 5"},
      },
      space_from_text, space_from_value);
  // Width 100 is taken as it stands, with no minimum applied while reading. The refused x is one
  // below the smallest 32-bit signed number.
  check<WindowState>(
      {
          {R"({})", WindowState{-1, -1, 1280, 820, false}},
          {R"([])", WindowState{-1, -1, 1280, 820, false}},
          {R"([10,20])", WindowState{10, 20, 1280, 820, false}},
          {R"({"width":100})", WindowState{-1, -1, 100, 820, false}},
          {R"({"x":-5})", WindowState{-5, -1, 1280, 820, false}},
          {R"({"x":-2147483649})", "invalid value: integer `-2147483649`, expected i32 at line 1 column 16"},
          {R"([1,2,3,4,true,5])", "trailing characters at line 1 column 15",
           "invalid length 6, expected fewer elements in array"},
          {R"(null)", "invalid type: null, expected struct WindowState at line 1 column 4"},
      },
      window_state_from_text, window_state_from_value);
  check<SyncSource>(
      {
          {R"({})", SyncSource{}},
          {R"({"browser":"chrome","profilePath":"/p","targetProfile":"default","bookmarks":true})",
           SyncSource{"chrome", "/p", "default", true, false}},
          {R"(["edge","/q","p2",false,true])", SyncSource{"edge", "/q", "p2", false, true}},
          {R"({"history":1})", "invalid type: integer `1`, expected a boolean at line 1 column 12"},
      },
      sync_source_from_text, sync_source_from_value);
  // Field ids are positions counted from 0, so targetProfile is 2. An unknown name gets 5, one
  // past the last of the five fields, and names are matched with case.
  EXPECT_EQ(sync_source_field_id("targetProfile"), 2u);
  EXPECT_EQ(sync_source_field_id("TargetProfile"), 5u);
}

// All three fields are required in both forms; the array error gives the length found and the
// length needed.
TEST(SettingsRecords, SideApp) {
  check<SideApp>(
      {
          {R"({"id":"a","name":"A","url":"u"})", SideApp{"a", "A", "u"}},
          {R"(["a","A","u"])", SideApp{"a", "A", "u"}},
          {R"({"id":"a","name":"A"})", "missing field `url` at line 1 column 21"},
          {R"({"name":"A","url":"u"})", "missing field `id` at line 1 column 22"},
          {R"(["a","A"])", "invalid length 2, expected struct SideApp with 3 elements at line 1 column 9"},
      },
      side_app_from_text, side_app_from_value);
}

TEST(SettingsRecords, ValueReadsMembersInByteOrder) {
  // Both members are bad: the text reports the first in the text, the value the first
  // name in byte order.
  json::Reader reader(R"({"minutes":"x","host":5})", settings_reader_options());
  EXPECT_EQ(time_limit_from_text(reader).error().text(),
            "invalid type: string \"x\", expected u32 at line 1 column 14");
  // The parsed value hands out host before minutes, so its error comes from the 5.
  EXPECT_EQ(time_limit_from_value(*json::parse(R"({"minutes":"x","host":5})")).error().text(),
            "invalid type: integer `5`, expected a string");
}

// A variant may be written as a string or as a map with that one name and null. In text, a second
// entry fails at the comma, column 14, because a closing brace is needed there. From a value, the
// number of entries is checked instead, so the message speaks of a single key.
TEST(SettingsRecords, Enumerations) {
  check<Theme>(
      {
          {R"("dark")", Theme::Dark},
          {R"({"dark": null})", Theme::Dark},
          {R"("Dark")", "unknown variant `Dark`, expected one of `system`, `light`, `dark` at line 1 column 6"},
          {R"(" dark")", "unknown variant ` dark`, expected one of `system`, `light`, `dark` at line 1 column 7"},
          {R"({"dark": 1})", "invalid type: integer `1`, expected unit at line 1 column 10"},
          {R"({"dark": null, "light": null})", "expected value at line 1 column 14",
           "invalid value: map, expected map with a single key"},
          {R"({})", "expected value at line 1 column 2", "invalid value: map, expected map with a single key"},
          {R"({"Dark": null})", "unknown variant `Dark`, expected one of `system`, `light`, `dark` at line 1 column 7"},
          {R"(1)", "expected value at line 1 column 1", "invalid type: integer `1`, expected string or map"},
          {R"(null)", "expected value at line 1 column 1", "invalid type: null, expected string or map"},
          {R"(["dark"])", "expected value at line 1 column 1", "invalid type: sequence, expected string or map"},
      },
      theme_from_text, theme_from_value);
  // These texts are not valid JSON, so they cannot go through the table above.
  EXPECT_EQ(text_error(theme_from_text, R"({5: null})"), "key must be a string at line 1 column 2");
  EXPECT_EQ(text_error(theme_from_text, R"({"dark" null})"), "expected `:` at line 1 column 9");
  EXPECT_EQ(text_error(theme_from_text, R"({"dark":nul)"), "EOF while parsing a value at line 1 column 11");
  EXPECT_EQ(text_error(theme_from_text, R"({"dark":null)"), "EOF while parsing an object at line 1 column 12");
  EXPECT_EQ(text_error(theme_from_text, R"({)"), "EOF while parsing an object at line 1 column 1");
  // Two choices are joined with "or"; three or more are listed after "one of".
  EXPECT_EQ(url_display_variant_id("compact").error().text(),
            "unknown variant `compact`, expected `short` or `full`");
  EXPECT_EQ(glass_effect_variant_id("Auto").error().text(),
            "unknown variant `Auto`, expected one of `auto`, `acrylic`, `mica`, `blur`, `none`");
  EXPECT_EQ(*glass_effect_from_value(*json::parse(R"({"auto":null})")), GlassEffect::Auto);
  EXPECT_EQ(glass_effect_from_value(*json::parse(R"({"auto":1})")).error().text(),
            "invalid type: integer `1`, expected unit");
  EXPECT_EQ(*preload_variant_id("full"), Preload::Full);
  EXPECT_EQ(tracking_prevention_variant_id("balance").error().text(),
            "unknown variant `balance`, expected one of `none`, `basic`, `balanced`, `strict`");
}

// Host names are free keys, so a repeat is not an error as it is for record fields. The later
// entry replaces the earlier one completely: alpha ends with y alone, not x and y.
TEST(SettingsRecords, HostMaps) {
  check<HostSelectors>(
      {
          {R"({"alpha":["x"],"alpha":["y"]})", HostSelectors{{"alpha", {"y"}}}},
          {R"({"b":[],"a":["1","1"],"":["e"]})", HostSelectors{{"", {"e"}}, {"a", {"1", "1"}}, {"b", {}}}},
          {R"({"a":[1]})", "invalid type: integer `1`, expected a string at line 1 column 7"},
          {R"({"a":"x"})", "invalid type: string \"x\", expected a sequence at line 1 column 8"},
          {R"([])", "invalid type: sequence, expected a map at line 1 column 0"},
      },
      host_map_from_text, host_map_from_value);
  // The second a starts again from the defaults, so on is true although the first entry set it to
  // false. An empty array is a valid Boost as well, since its fields are optional.
  check<HostBoosts>(
      {
          {R"({"a":{"on":false},"a":{}})", HostBoosts{{"a", Boost{}}}},
          {R"({"a":[]})", HostBoosts{{"a", Boost{}}}},
          {R"({"a":true})", "invalid type: boolean `true`, expected struct Boost at line 1 column 9"},
      },
      boost_map_from_text, boost_map_from_value);
}

TEST(SettingsRecords, ListsAndPairs) {
  // Each element may use its own form, array or object. The short second element is reported at
  // its own closing bracket, column 14, not at the end of the list.
  check<std::vector<TimeLimit>>(
      {
          {R"([])", std::vector<TimeLimit>{}},
          {R"([["a",1],{"host":"b","minutes":2}])", std::vector<TimeLimit>{{"a", 1}, {"b", 2}}},
          {R"([["a",1],["b"]])", "invalid length 1, expected struct TimeLimit with 2 elements at line 1 column 14"},
          {R"({})", "invalid type: map, expected a sequence at line 1 column 0"},
      },
      time_limits_from_text, time_limits_from_value);
  // The error names the wrong type but not which element of the list held it.
  EXPECT_EQ(string_list_from_value(*json::parse(R"(["a",null])")).error().text(),
            "invalid type: null, expected a string");
  EXPECT_EQ(*mini_player_pos_from_value(*json::parse("[-10,20]")), (MiniPlayerPos{-10, 20}));
  // A pair needs exactly two whole numbers, and a fraction is refused, not rounded. 2147483648 is
  // one above the largest 32-bit signed number.
  const std::pair<const char*, const char*> pair_errors[] = {
      {"[]", "invalid length 0, expected a tuple of size 2"},
      {"[1]", "invalid length 1, expected a tuple of size 2"},
      {"[1,2,3]", "invalid length 3, expected fewer elements in array"},
      {"[1.5,2]", "invalid type: floating point `1.5`, expected i32"},
      {"[1,2147483648]", "invalid value: integer `2147483648`, expected i32"},
      {"[1,\"2\"]", "invalid type: string \"2\", expected i32"},
      {"{}", "invalid type: map, expected a tuple of size 2"},
  };
  for (auto [in, error] : pair_errors)
    EXPECT_EQ(mini_player_pos_from_value(*json::parse(in)).error().text(), error) << in;
}

// A leading n commits the reader to null, so "nil" fails at its second letter. Anything else is
// read as a record, which is why 5 gets the message about the struct.
TEST(SettingsRecords, OptionalSyncSourceInText) {
  const std::pair<const char*, const char*> cases[] = {
      {"null", ""},
      {"  nul", "EOF while parsing a value at line 1 column 5"},
      {"nil", "expected ident at line 1 column 2"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"5", "invalid type: integer `5`, expected struct SyncSource at line 1 column 1"},
  };
  for (auto [in, error] : cases) {
    json::Reader reader(in, settings_reader_options());
    auto r = sync_source_option_from_text(reader);
    if (*error == '\0') {
      ASSERT_TRUE(r) << in;
      // The outer result succeeded; the optional inside it is what must be empty.
      EXPECT_FALSE(*r);
    } else {
      EXPECT_EQ(r.error().text(), error) << in;
    }
  }
}

TEST(SettingsRecords, WrittenAndReadBack) {
  // The path holds a backslash, a line break and quotes, so the round trip also covers escaping.
  SyncSource source{"chrome", "C:\\p\n\"x\"", "default", true, false};
  json::Writer writer(json::Style::Pretty);
  serialize_sync_source(writer, source);
  // Finishing consumes the writer, hence the move; it must not be written to afterwards.
  std::string text = *std::move(writer).finish();
  EXPECT_EQ(text,
            "{\n  \"browser\": \"chrome\",\n  \"profilePath\": \"C:\\\\p\\n\\\"x\\\"\",\n"
            "  \"targetProfile\": \"default\",\n  \"bookmarks\": true,\n  \"history\": false\n}");
  json::Reader reader(text, settings_reader_options());
  EXPECT_EQ(*sync_source_from_text(reader), source);

  // Going through a value sorts the names in byte order, so height comes first here, while the
  // direct writer above keeps the declared field order.
  EXPECT_EQ(*json::to_compact(window_state_to_value(WindowState{})),
            R"({"height":820,"maximized":false,"width":1280,"x":-1,"y":-1})");
  EXPECT_EQ(*json::to_compact(boost_to_value(Boost{})), R"({"css":"","font":"","look":"","on":true})");
  EXPECT_EQ(*json::to_compact(space_to_value(Space{})), R"({"color":"#8A94A6","id":0,"name":"Chung","profile":""})");
  // Writing and reading through values must give back an equal record, which catches a field name
  // spelled differently on the two sides.
  EXPECT_EQ(*time_limit_from_value(time_limit_to_value(TimeLimit{"a", 7})), (TimeLimit{"a", 7}));
  EXPECT_EQ(*side_app_from_value(side_app_to_value(SideApp{"i", "n", "u"})), (SideApp{"i", "n", "u"}));
}

}  // namespace
}  // namespace talvo_browser::core::settings
