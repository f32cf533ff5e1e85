// Field tables: one table reads a record from text, buffered content and parsed values.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"

namespace talvo_browser::core::json {
namespace sample {

// A message record: required numbers, one of them under two names.
struct Rect {
  // The zeros are no fallback for members left out of the input, because the table below lists
  // each field as required: `{"x":1,"y":2,"w":30}` fails on `height` and does not yield a height
  // of 0.
  double x = 0, y = 0, width = 0, height = 0;
};
// The pointer is unnamed and never read; its type alone picks this overload. The table is a
// function-local static, built on the first call, so the returned reference stays valid for later
// callers.
const Record<Rect>& json_record(const Rect*) {
  // Entry order matters: it is the element order of the array form, so `[1,2,30,40]` fills x, y,
  // width, height, and also the order of writing. or_key gives the same field a second spelling,
  // so `w` followed by `width` is a duplicate; errors and output use the first name.
  static const Record<Rect> record("struct Rect", {
      required<&Rect::x>("x"),
      required<&Rect::y>("y"),
      required<&Rect::width>("width").or_key("w"),
      required<&Rect::height>("height").or_key("h"),
  });
  return record;
}

// A message variant with an optional field, a size field and a nested record.
struct Hover {
  std::uint64_t id = 0;
  // Empty covers both an absent member and an explicit null, and is written back as null.
  std::optional<bool> replace_blank;
  std::uint64_t offset = 0;
  Rect anchor;
  std::vector<std::uint64_t> tab_ids;
  Value data;
};
const Record<Hover>& json_record(const Hover*) {
  // The name passed here is what errors print after "expected". expecting() changes that wording
  // for one field: -1 as offset reports usize, while a bad id still reports u64. with_default
  // fields may be left off the end of the array form, so four elements are enough here.
  static const Record<Hover> record("struct variant Cmd::Hover", {
      required<&Hover::id>("id"),
      optional<&Hover::replace_blank>("replaceBlank"),
      required<&Hover::offset>("offset").expecting("usize"),
      required<&Hover::anchor>("anchor"),
      with_default<&Hover::tab_ids>("tabIds"),
      with_default<&Hover::data>("data"),
  });
  return record;
}

// A settings record: defaults from its initialisers, maps by host.
struct Boost {
  // This initialiser is the value a missing `on` gets, so `{"css":"x"}` reads as true. Changing it
  // changes the meaning of input that omits the member.
  bool on = true;
  std::string css;
};
const Record<Boost>& json_record(const Boost*) {
  static const Record<Boost> record("struct Boost", {
      with_default<&Boost::on>("on"),
      with_default<&Boost::css>("css"),
  }, {.surplus = Surplus::FewerElements});
  return record;
}
struct TimeLimit {
  std::string host;
  std::uint32_t minutes = 0;
  std::map<std::string, Boost> boosts;
  std::optional<std::vector<std::int32_t>> pos;
};
const Record<TimeLimit>& json_record(const TimeLimit*) {
  // FewerElements selects the wording for an array that is too long: five elements give "expected
  // fewer elements in array", where a record without the option says "expected 4 elements in
  // sequence". Reading straight from text reports trailing characters in both cases.
  static const Record<TimeLimit> record("struct TimeLimit", {
      required<&TimeLimit::host>("host"),
      required<&TimeLimit::minutes>("minutes"),
      with_default<&TimeLimit::boosts>("boosts"),
      with_default<&TimeLimit::pos>("pos"),
  }, {.surplus = Surplus::FewerElements});
  return record;
}

}  // namespace sample

namespace {

using sample::Boost;
using sample::Hover;
using sample::Rect;
using sample::TimeLimit;

template <class T>
std::string written(const T& t) {
  Writer w;
  Codec<T>::write(w, t);
  return std::move(w).finish().value();
}

// The record read three ways: from text (positions), from content and from the parsed
// value (none); each outcome is the record written back, or "error: " and the text.
template <class T>
struct Outcomes {
  std::string text, content, value;
};

// The words argument must reach all three paths, since it changes error texts: a null is "unit
// value" under Message and "null" under Settings. The text path takes it through the reader's
// options, the other two as a codec argument.
template <class T>
Outcomes<T> read_all(std::string_view input, Words words = Words::Message) {
  // Success and failure both become one string, so a table row can hold either outcome and be
  // compared with a plain EXPECT_EQ.
  auto show = [](const Result<T>& r) { return r ? written(*r) : "error: " + r.error().text(); };
  Outcomes<T> out;
  Reader text(input, {.words = words});
  auto from_text = Codec<T>::from_text(text, "");
  if (from_text) {
    // finish() runs only after a successful read, so the record's own error is kept, and leftover
    // input turns a success into a failure.
    if (auto end = text.finish(); !end) from_text = std::unexpected(end.error());
  }
  out.text = show(from_text);
  // The first reader has already consumed its input, so buffering starts again from a fresh one.
  // Input that fails before the codec is reached is shown as "unreadable", which keeps it apart
  // from a record error.
  Reader buffer(input);
  auto content = read_content(buffer);
  out.content = content ? show(Codec<T>::from_content(*content, words, "")) : "unreadable";
  auto value = parse(input);
  out.value = value ? show(Codec<T>::from_value(*value, words, "")) : "unreadable";
  return out;
}

TEST(JsonRecord, MessageRecordFromEachSource) {
  struct Case {
    std::string input, text, content, value;
  };
  const std::string rect = R"({"x":1.0,"y":2.0,"width":30.0,"height":40.0})";
  // Columns show when a fault is noticed. The duplicate `width` is reported at column 27, the
  // closing quote of the second key, before its value is read; the missing `height` at column 20,
  // the closing brace. `w` and `width` are different keys to the parser, so both survive into the
  // parsed value and are refused there too.
  const std::vector<Case> cases = {
      {R"({"x":1,"y":2,"w":30,"h":40})", rect, rect, rect},
      {R"({"h":40,"x":1,"width":30,"y":2,"top":[9]})", rect, rect, rect},
      {"[1,2,30,40]", rect, rect, rect},
      {R"({"x":1,"y":2,"w":30,"width":31,"h":40})", "error: duplicate field `width` at line 1 column 27",
       "error: duplicate field `width`", R"(error: duplicate field `width`)"},
      {R"({"x":1,"y":2,"w":30})", "error: missing field `height` at line 1 column 20", "error: missing field `height`",
       "error: missing field `height`"},
      {R"({"y":2,"w":30,"h":40})", "error: missing field `x` at line 1 column 21", "error: missing field `x`",
       "error: missing field `x`"},
      {R"({"x":"1","y":2,"w":30,"h":40})", "error: invalid type: string \"1\", expected f64 at line 1 column 8",
       "error: invalid type: string \"1\", expected f64", "error: invalid type: string \"1\", expected f64"},
      {R"({"x":null,"y":2,"w":30,"h":40})", "error: invalid type: unit value, expected f64 at line 1 column 9",
       "error: invalid type: unit value, expected f64", "error: invalid type: unit value, expected f64"},
      {"[1,2,30]", "error: invalid length 3, expected struct Rect with 4 elements at line 1 column 8",
       "error: invalid length 3, expected struct Rect with 4 elements",
       "error: invalid length 3, expected struct Rect with 4 elements"},
      {"[1,2,30,40,50]", "error: trailing characters at line 1 column 12",
       "error: invalid length 5, expected 4 elements in sequence",
       "error: invalid length 5, expected 4 elements in sequence"},
      {"5", "error: invalid type: integer `5`, expected struct Rect at line 1 column 1",
       "error: invalid type: integer `5`, expected struct Rect", "error: invalid type: integer `5`, expected struct Rect"},
  };
  for (const auto& c : cases) {
    auto out = read_all<Rect>(c.input);
    EXPECT_EQ(out.text, c.text) << c.input;
    EXPECT_EQ(out.content, c.content) << c.input;
    EXPECT_EQ(out.value, c.value) << c.input;
  }
  // The text and content keep a key given twice; a parsed value kept only the last.
  auto twice = read_all<Rect>(R"({"x":1,"x":5,"y":2,"w":3,"h":4})");
  EXPECT_EQ(twice.content, "error: duplicate field `x`");
  // The parser has already dropped x = 1, so the codec sees a single `x` and has no duplicate to
  // report.
  EXPECT_EQ(twice.value, R"({"x":5.0,"y":2.0,"width":3.0,"height":4.0})");
}

TEST(JsonRecord, OptionalDefaultedAndNestedFields) {
  struct Case {
    std::string input, content;
  };
  const std::string anchor = R"("anchor":{"x":0.0,"y":0.0,"width":1.0,"height":1.0})";
  // Only the content outcome is listed, so no error carries a position. `-0` is refused as an id
  // because it reads as the floating point number -0.0, whereas -1 is an integer out of range and
  // gives "invalid value" instead of "invalid type". Object keys inside `data` come back sorted,
  // `a` before `b`.
  const std::vector<Case> cases = {
      {R"({"id":4,"offset":0,"anchor":[0,0,1,1]})",
       R"({"id":4,"replaceBlank":null,"offset":0,)" + anchor + R"(,"tabIds":[],"data":null})"},
      {R"({"id":4,"replaceBlank":null,"offset":0,"anchor":[0,0,1,1],"tabIds":[1,2],"data":{"b":1,"a":[]}})",
       R"({"id":4,"replaceBlank":null,"offset":0,)" + anchor + R"(,"tabIds":[1,2],"data":{"a":[],"b":1}})"},
      {R"([4,true,0,[0,0,1,1]])",
       R"({"id":4,"replaceBlank":true,"offset":0,)" + anchor + R"(,"tabIds":[],"data":null})"},
      // An optional field's element must stand in the array form.
      {"[4]", "error: invalid length 1, expected struct variant Cmd::Hover with 6 elements"},
      {R"({"id":4,"offset":-1,"anchor":[0,0,1,1]})", "error: invalid value: integer `-1`, expected usize"},
      {R"({"id":-0,"offset":0,"anchor":[0,0,1,1]})", "error: invalid type: floating point `-0.0`, expected u64"},
      {R"({"id":4,"offset":0,"anchor":[0,0,1,1],"tabIds":[1,-2]})",
       "error: invalid value: integer `-2`, expected u64"},
      {R"({"id":4,"offset":0,"anchor":[0,0,1,1],"tabIds":7})", "error: invalid type: integer `7`, expected a sequence"},
      {R"({"id":4,"offset":0,"anchor":"a"})", "error: invalid type: string \"a\", expected struct Rect"},
      {R"({"id":4,"replaceBlank":1,"offset":0,"anchor":[0,0,1,1]})",
       "error: invalid type: integer `1`, expected a boolean"},
      // A duplicate is refused even when the earlier value was null.
      {R"({"id":4,"replaceBlank":null,"replaceBlank":true,"offset":0,"anchor":[0,0,1,1]})",
       "error: duplicate field `replaceBlank`"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_all<Hover>(c.input).content, c.content) << c.input;
}

TEST(JsonRecord, SettingsRecordsWithDefaultsAndMaps) {
  struct Case {
    std::string input, text, value;
  };
  // Map keys follow other rules than record fields: the second `b` replaces the first without an
  // error, and hosts are written in sorted order. Field names are case-sensitive, so `Host` is
  // skipped as unknown and `host` is missing. A default covers absence only: an explicit null for
  // `on` is an error. In the last row the text path stops at the repeated key before it meets the
  // missing colon, while parse() rejects the whole input.
  const std::vector<Case> cases = {
      {R"({"host":"alpha","minutes":30})", R"({"host":"alpha","minutes":30,"boosts":{},"pos":null})",
       R"({"host":"alpha","minutes":30,"boosts":{},"pos":null})"},
      {R"(["alpha",30,{"b":{},"a":[false],"b":{"css":"x"}},[1,-2]])",
       R"({"host":"alpha","minutes":30,"boosts":{"a":{"on":false,"css":""},"b":{"on":true,"css":"x"}},"pos":[1,-2]})",
       R"({"host":"alpha","minutes":30,"boosts":{"a":{"on":false,"css":""},"b":{"on":true,"css":"x"}},"pos":[1,-2]})"},
      {R"({"host":"alpha"})", "error: missing field `minutes` at line 1 column 16", "error: missing field `minutes`"},
      {R"({"Host":"alpha","minutes":1})", "error: missing field `host` at line 1 column 28", "error: missing field `host`"},
      {R"(["alpha"])", "error: invalid length 1, expected struct TimeLimit with 4 elements at line 1 column 9",
       "error: invalid length 1, expected struct TimeLimit with 4 elements"},
      {R"(["alpha",30,{},null,1])", "error: trailing characters at line 1 column 21",
       "error: invalid length 5, expected fewer elements in array"},
      {R"({"host":"a","minutes":30.0})", "error: invalid type: floating point `30.0`, expected u32 at line 1 column 26",
       "error: invalid type: floating point `30.0`, expected u32"},
      {R"({"host":"a","minutes":1,"boosts":{"x":{"on":null}}})",
       "error: invalid type: null, expected a boolean at line 1 column 48",
       "error: invalid type: null, expected a boolean"},
      {R"({"host":"a","minutes":1,"boosts":[]})", "error: invalid type: sequence, expected a map at line 1 column 33",
       "error: invalid type: sequence, expected a map"},
      {"null", "error: invalid type: null, expected struct TimeLimit at line 1 column 4",
       "error: invalid type: null, expected struct TimeLimit"},
      {R"({"host":"a","host" 5})", "error: duplicate field `host` at line 1 column 19", "unreadable"},
  };
  for (const auto& c : cases) {
    auto out = read_all<TimeLimit>(c.input, Words::Settings);
    EXPECT_EQ(out.text, c.text) << c.input;
    EXPECT_EQ(out.value, c.value) << c.input;
  }
}

TEST(JsonRecord, UnknownMembersAreSkippedByTheReadersRules) {
  // This makes 201 nested arrays, well beyond the depth at which the counted reader below gives
  // up.
  const std::string deep = "[" + std::string(200, '[') + std::string(200, ']') + "]";
  const std::string text = R"({"host":"a","minutes":1,"deep":)" + deep + "}";
  // With budgeted_skip off, skipping an unknown member is not held to the depth limit, so the
  // record still reads.
  Reader settings(text, {.budgeted_skip = false});
  EXPECT_TRUE(Codec<TimeLimit>::from_text(settings, ""));
  Reader counted(text);
  // The text before the nested value is 31 characters long, so column 158 is its 127th bracket.
  // Counting the record's own object, that is the 128th open level.
  EXPECT_EQ(Codec<TimeLimit>::from_text(counted, "").error().text(), "recursion limit exceeded at line 1 column 158");
}

TEST(JsonRecord, WritesEveryFieldInDeclarationOrder) {
  // The hosts are given as `b`, then `a`, to show that std::map's key order decides the output and
  // not insertion order; the record's fields keep their table order.
  TimeLimit t{.host = "h", .minutes = 5, .boosts = {{"b", Boost{}}, {"a", Boost{false, "c"}}}, .pos = {{1, 2}}};
  Writer w(Style::Pretty);
  Codec<TimeLimit>::write(w, t);
  EXPECT_EQ(std::move(w).finish().value(),
            "{\n  \"host\": \"h\",\n  \"minutes\": 5,\n  \"boosts\": {\n    \"a\": {\n      \"on\": false,\n"
            "      \"css\": \"c\"\n    },\n    \"b\": {\n      \"on\": true,\n      \"css\": \"\"\n    }\n  },\n"
            "  \"pos\": [\n    1,\n    2\n  ]\n}");
}

}  // namespace
}  // namespace talvo_browser::core::json
