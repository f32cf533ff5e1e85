/*
 * Checks the path a Settings record takes to JSON and back. settings_to_value builds a value tree
 * and settings_from_value reads it, from an object by name or from an array by position;
 * serialize_settings and parse_settings do the same for the saved text. The two outputs order
 * their keys differently: by bytes in the tree, by declaration in the saved text. The reader
 * checks types and integer widths but leaves limits to the sanitizer, which change_setting runs
 * after reading its one key. The record from filled() is shared, so changing a value there also
 * changes texts expected further down.
 */
#include "core/settings/value.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/settings/change.h"
#include "core/settings/keys.h"
#include "core/settings/reader.h"
#include "core/settings/sanitize.h"
#include "core/settings/writer.h"
#include "test_support.h"

namespace talvo_browser::core::settings {
namespace {

// The result is dereferenced unchecked, so the text has to be valid JSON. It need not be valid
// settings: that is for the reader to find out.
json::Value parsed(std::string_view text) { return *json::parse(text); }

// A record with every list and map filled and every optional set.
Settings filled() {
  Settings s;
  s.tab_layout = TabLayout::Unified;
  s.glass = GlassEffect::None;
  s.accent = "#112233";
  s.shield_exceptions = {"a.example", "b.example"};
  // These keys pin byte order: "Beta" comes before "alpha" because capital B (0x42) is below small
  // a (0x61), and "alpha" comes before "alphabet" because a prefix sorts first. The saved-text
  // test expects exactly this sequence.
  s.hidden_elements = {{"Beta", {"div", "p > a"}}, {"alpha", {"#x"}}, {"alphabet", {".y"}}};
  // Listed with b before a, yet the saved text is expected to open with a.example, so the order
  // written here must not reach the output. The empty Boost{} also shows its defaults there: on is
  // true and font is empty.
  s.boosts = {{"b.example", Boost{false, "mono", "warm", "body{}"}}, {"a.example", Boost{}}};
  s.spaces = {Space{0, "default", "Chung", "#8A94A6"}, Space{1, "default", "Việc \"làm\"", "#5291DE"}};
  s.popup_allow = {"p.example"};
  s.time_limits = {{"t.example", 30}};
  s.mini_player_pos = MiniPlayerPos{-20, 40};
  s.sync_source = SyncSource{"chrome", "/home/u/.config/x", "default", true, true};
  s.window = WindowState{-3, 4, 1600, 900, true};
  s.last_filter_update = 1700000000000;
  // The largest u64 fits neither a signed 64-bit integer nor a double exactly, so a round trip
  // through either would change it.
  s.last_update_check = UINT64_MAX;
  s.download_dir = "/tmp/d\\ir\n";
  s.onboarded = true;
  return s;
}

TEST(SettingsValue, HoldsEveryKeyInByteOrder) {
  json::Value value = settings_to_value(Settings::defaults());
  ASSERT_EQ(value.size(), kKeyCount);
  EXPECT_TRUE(value["miniPlayerPos"].is_null());
  EXPECT_TRUE(value["syncSource"].is_null());
  EXPECT_EQ(value["hiddenElements"], json::Value::object());
  EXPECT_EQ(value["boosts"], json::Value::object());
  EXPECT_EQ(value["spaces"], json::Value::array());
  std::string text = *json::to_compact(value);
  EXPECT_TRUE(text.starts_with(R"({"accent":"#3A7BD5","adblock":true,"ambientChrome":true,"askDownload":false,)"
                               R"("autoSync":false,"autoUpdate":true,"autofill":true,)"))
      << text;
  // Bytes decide after the shared "auto": S is 0x53, U is 0x55 and f is 0x66. An order that
  // ignored case would put autofill first.
  EXPECT_LT(text.find("\"autoSync\""), text.find("\"autoUpdate\""));
  EXPECT_LT(text.find("\"autoUpdate\""), text.find("\"autofill\""));
  // Nested objects are sorted too: the struct is filled as x, y, width, height, maximized, but
  // height comes out first.
  std::string window = *json::to_compact(settings_to_value(filled())["window"]);
  EXPECT_EQ(window, R"({"height":900,"maximized":true,"width":1600,"x":-3,"y":4})");
}

TEST(SettingsValue, ReadsBackToTheSameRecord) {
  for (const Settings& s : {Settings::defaults(), filled()}) {
    EXPECT_EQ(settings_from_value(settings_to_value(s)).value(), s);
    // Through the value's text as well, as a page would send it back.
    EXPECT_EQ(settings_from_value(parsed(*json::to_compact(settings_to_value(s)))).value(), s);
  }
}

TEST(SettingsValue, ReaderCases) {
  // Each row pairs a text with the exact message. 4294967296 is 2^32, one past the u32 range, so
  // the value is at fault and not the type; 1e3 is refused as floating point although it is whole.
  // The row with two wrong keys expects the complaint about adblock, even though tabTint stands
  // first in the text. In "[null]" the null is the first element, read as tabLayout, hence the
  // enumeration's message.
  const std::pair<const char*, const char*> errors[] = {
      {R"({"sidebarWidth":300.0})", "invalid type: floating point `300.0`, expected u32"},
      {R"({"sidebarWidth":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"sidebarWidth":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"lastUpdateCheck":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"lastUpdateCheck":1e3})", "invalid type: floating point `1000.0`, expected u64"},
      {R"({"adblock":null})", "invalid type: null, expected a boolean"},
      {R"({"adblock":"true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"window":null})", "invalid type: null, expected struct WindowState"},
      {R"({"theme":1})", "invalid type: integer `1`, expected string or map"},
      {R"({"theme":null})", "invalid type: null, expected string or map"},
      {R"({"theme":{}})", "invalid value: map, expected map with a single key"},
      {R"({"tabTint":1,"adblock":2})", "invalid type: integer `2`, expected a boolean"},
      {R"({"miniPlayerPos":[1,2,3]})", "invalid length 3, expected fewer elements in array"},
      {R"({"filterLists":{}})", "invalid type: map, expected a sequence"},
      {R"({"boosts":[]})", "invalid type: sequence, expected a map"},
      {"null", "invalid type: null, expected struct Settings"},
      {"true", "invalid type: boolean `true`, expected struct Settings"},
      {"\"x\"", "invalid type: string \"x\", expected struct Settings"},
      {"-0", "invalid type: floating point `-0.0`, expected struct Settings"},
      {"[null]", "invalid type: null, expected string or map"},
  };
  for (auto [in, error] : errors) {
    auto r = settings_from_value(parsed(in));
    // Has to stop the test here, because error() may not be called on a result that holds a value.
    ASSERT_FALSE(r) << in;
    EXPECT_EQ(r.error().text(), error) << in;
  }

  Settings expected = Settings::defaults();
  // An object may leave keys out: they take their defaults, and unknown keys are skipped whatever
  // they hold. "SidebarWidth" counts as unknown because of its capital S, so its string value
  // causes no type error.
  EXPECT_EQ(*settings_from_value(parsed("{}")), expected);
  EXPECT_EQ(*settings_from_value(parsed(R"({"SidebarWidth":"x","other":[1,{}]})")), expected);
  EXPECT_EQ(*settings_from_value(parsed(R"({"miniPlayerPos":null,"syncSource":null})")), expected);
  expected.sidebar_width = 100;  // limits come later, from the sanitizer
  EXPECT_EQ(*settings_from_value(parsed(R"({"sidebarWidth":100})")), expected);
  // The top of both ranges is still accepted: 2^32 - 1 for the width and 2^64 - 1 for the update
  // check.
  expected.sidebar_width = 4294967295u;
  expected.last_update_check = UINT64_MAX;
  EXPECT_EQ(*settings_from_value(parsed(R"({"sidebarWidth":4294967295,"lastUpdateCheck":18446744073709551615})")),
            expected);
  EXPECT_EQ(settings_from_value(parsed(R"({"theme":"dark"})"))->theme, Theme::Dark);
  // An enumeration may also be written as a map with one key, the variant name, and null as its
  // value.
  EXPECT_EQ(settings_from_value(parsed(R"({"theme":{"dark":null}})"))->theme, Theme::Dark);
}

TEST(SettingsValue, ArrayForm) {
  Settings short_form = Settings::defaults();
  // The two forms treat missing fields differently. "{}" gives the plain defaults, but "[]" leaves
  // float_migrated false and last_run_version empty.
  short_form.float_migrated = false;
  short_form.last_run_version.clear();
  EXPECT_EQ(*settings_from_value(parsed("[]")), short_form);

  json::Value value = settings_to_value(filled());
  json::Value array = json::Value::array();
  // The array form goes by position, and kKeyNames is in declaration order, so copying by its
  // index puts each value in the slot the reader expects.
  for (std::size_t i = 0; i < 10; ++i) array.push_back(value[std::string(kKeyNames[i])]);
  Settings ten = *settings_from_value(array);
  EXPECT_EQ(ten.tab_layout, TabLayout::Unified);
  EXPECT_EQ(ten.glass, GlassEffect::None);
  // shield_exceptions lies beyond the tenth position, so it falls back to the default and not to
  // the two hosts set in filled().
  EXPECT_EQ(ten.shield_exceptions, Settings::defaults().shield_exceptions);
  EXPECT_FALSE(ten.float_migrated);

  for (std::size_t i = 10; i < kKeyCount; ++i) array.push_back(value[std::string(kKeyNames[i])]);
  EXPECT_EQ(*settings_from_value(array), filled());
  array.push_back(true);
  // The length reported is kKeyCount + 1, which makes kKeyCount 83. Adding a setting means raising
  // the number in this message.
  EXPECT_EQ(settings_from_value(array).error().text(), "invalid length 84, expected fewer elements in array");
}

TEST(SettingsValue, SavedTextReadsBackAndKeepsDeclarationOrder) {
  for (const Settings& s : {Settings::defaults(), filled()}) {
    std::string text = *serialize_settings(s);
    EXPECT_EQ(parse_settings(text).value(), s);
    std::size_t last = 0;
    for (std::string_view name : kKeyNames) {
      // The newline and exactly two spaces tie the match to top-level keys; a nested key of the
      // same name is indented deeper. The first match is at offset 1, right after the opening
      // brace, so starting from 0 works.
      std::size_t at = text.find(fmt::format("\n  \"{}\": ", name));
      ASSERT_NE(at, std::string::npos) << name;
      EXPECT_GT(at, last) << name;
      last = at;
    }
    EXPECT_TRUE(text.ends_with("\n}"));
  }
  std::string text = *serialize_settings(filled());
  EXPECT_NE(text.find("  \"hiddenElements\": {\n    \"Beta\": [\n      \"div\",\n      \"p > a\"\n    ],\n"
                      "    \"alpha\": [\n      \"#x\"\n    ],\n    \"alphabet\": ["),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  \"miniPlayerPos\": [\n    -20,\n    40\n  ],\n"), std::string::npos);
  EXPECT_NE(text.find("  \"downloadDir\": \"/tmp/d\\\\ir\\n\",\n"), std::string::npos);
  EXPECT_NE(text.find("  \"boosts\": {\n    \"a.example\": {\n      \"on\": true,\n      \"font\": \"\",\n"),
            std::string::npos);
  std::string defaults = *serialize_settings(Settings::defaults());
  EXPECT_TRUE(defaults.starts_with("{\n  \"tabLayout\": \"horizontal\",\n  \"sidebarWidth\": 264,\n"));
  EXPECT_NE(defaults.find("\n  \"miniPlayerPos\": null,\n"), std::string::npos);
  EXPECT_NE(defaults.find("\n  \"syncSource\": null,\n"), std::string::npos);
  // Empty maps and lists stay on one line, while filled ones are spread over several.
  EXPECT_NE(defaults.find("\n  \"hiddenElements\": {},\n  \"boosts\": {},\n  \"spaces\": [],\n"), std::string::npos);
}

TEST(ChangeSetting, RefusesAndLogs) {
  // Must exist before the calls, whose warnings are compared below in call order.
  testing::LogCapture log;
  Settings current = filled();
  // window and lastFilterUpdate are fields of the record, yet they are refused with the same
  // message as the misspelt "Theme": being stored does not make a key changeable here. A known key
  // with a wrong value gets the other message, which carries the reader's error.
  EXPECT_FALSE(change_setting(current, "window", parsed(R"({"width":900})")));
  EXPECT_FALSE(change_setting(current, "lastFilterUpdate", json::Value(5)));
  EXPECT_FALSE(change_setting(current, "Theme", json::Value("dark")));
  EXPECT_FALSE(change_setting(current, "adblock", json::Value("yes")));
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].message, "setting không hợp lệ: window");
  EXPECT_EQ(lines[1].message, "setting không hợp lệ: lastFilterUpdate");
  EXPECT_EQ(lines[2].message, "setting không hợp lệ: Theme");
  EXPECT_EQ(lines[3].message, "giá trị setting adblock không hợp lệ: invalid type: string \"yes\", expected a boolean");
  for (const auto& line : lines) {
    EXPECT_EQ(line.level, log::Level::Warn);
    EXPECT_EQ(line.target, "talvo_browser::win::commands");
  }
}

TEST(ChangeSetting, ChangesOneKeyAndSanitizes) {
  Settings current = filled();
  auto changed = change_setting(current, "theme", json::Value("dark"));
  ASSERT_TRUE(changed);
  // The whole record is sanitized, not just the changed key, so the expected copy has to pass
  // through sanitize as well.
  Settings expected = current;
  sanitize(expected);
  expected.theme = Theme::Dark;
  EXPECT_EQ(*changed, expected);

  // The reader accepts 100, then the sanitizer raises it to the lower limit of 200.
  changed = change_setting(current, "sidebarWidth", json::Value(100));
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->sidebar_width, 200u);
  changed = change_setting(current, "syncSource", json::Value(nullptr));
  ASSERT_TRUE(changed);
  EXPECT_FALSE(changed->sync_source);
}

}  // namespace
}  // namespace talvo_browser::core::settings
