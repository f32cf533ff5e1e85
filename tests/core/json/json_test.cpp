/*
 * Checks the JSON layer from text to value and back: parsing, typed reads, the Content tree and
 * the writers. Much of it is tables that compare whole error texts, because the wording and the
 * line and column are part of what is tested. A Reader moves through the text once, and its calls
 * must follow the shape of the JSON: begin, then key, colon and value for each member, then end
 * and finish. Content keeps members as they stand in the text, whereas a Value sorts them and
 * keeps the last of repeated keys.
 */
#include "core/json/json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace talvo_browser::core::json {
namespace {

// The value written compact, or "error: " and the error text.
std::string outcome(std::string_view text) {
  // Errors from reading and from writing get the same prefix, so the tables need no separate
  // column for failures.
  auto value = parse(text);
  if (!value) return "error: " + value.error().text();
  auto out = to_compact(*value);
  return out ? *out : "error: " + out.error().text();
}

// Wraps the inner text in the given number of arrays; nested(2, "1") gives `[[1]]`.
std::string nested(int levels, std::string_view inner = "") {
  return std::string(static_cast<std::size_t>(levels), '[') + std::string(inner) +
         std::string(static_cast<std::size_t>(levels), ']');
}

struct Case {
  std::string input;
  std::string expected;
};

TEST(JsonParse, ValuesAreWrittenBackCompactWithKeysInByteOrder) {
  // Integers stay integers from -9223372036854775808 to 18446744073709551615; one step outside
  // either end gives a float. `-0` is a float as well, since an integer cannot hold the sign of
  // zero. A number too small for a float becomes zero with its sign kept, while one that is too
  // large is an error, as the next test shows.
  const std::vector<Case> cases = {
      {R"({"b":1,"a":[true,false,null],"c":"x"})", R"({"a":[true,false,null],"b":1,"c":"x"})"},
      {R"({"b":1,"B":2,"a":3,"ab":4})", R"({"B":2,"a":3,"ab":4,"b":1})"},
      {" \t\r\n[ 1 , {} , [ ] ]\r\n", "[1,{},[]]"},
      {R"({"a":1,"a":{"x":2},"a":[3]})", R"({"a":[3]})"},  // the last of repeated keys wins
      // Number kinds: integers in range stay integers, everything else is a float.
      {"0", "0"},
      {"-0", "-0.0"},
      {"1e3", "1000.0"},
      {"2.0", "2.0"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"1E+2", "100.0"},
      {"0.1", "0.1"},
      {"123.456e-2", "1.23456"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
      {"2.2250738585072011e-308", "2.225073858507201e-308"},
      {"12345678901234567890123456789e-10", "1.2345678901234568e18"},
      // Strings: escapes resolved, then written with the writer's own escapes.
      {R"("\u00e9\n\"\\\/\b\f\r\t\u0001")", "\"\xc3\xa9\\n\\\"\\\\/\\b\\f\\r\\t\\u0001\""},
      {R"("\ud83d\ude00")", "\"\xf0\x9f\x98\x80\""},
      {"\"\xe2\x80\xa8<>\x7f\"", "\"\xe2\x80\xa8<>\x7f\""},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.input), c.expected) << c.input;
}

TEST(JsonParse, ErrorsCarryTheirTextAndPosition) {
  // Columns count bytes from 1 and name the last byte looked at, so an empty text gives column 0.
  // A wrong word stops at its first wrong letter: "nil" fails at column 2. Bad UTF-8 is reported
  // at the closing quote of its string: in the encoded surrogate row the quote is byte 1, the
  // three bad bytes are 2 to 4, and the error is at 5. In the last row the object is level 1 and
  // fills 5 bytes with its key, so the 127th array is level 128 at column 132.
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"x", "expected value at line 1 column 1"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {"+1", "expected value at line 1 column 1"},
      {R"({"cmd":"ready"} x)", "trailing characters at line 1 column 17"},
      {"{}\f", "trailing characters at line 1 column 3"},
      {"[1] [2]", "trailing characters at line 1 column 5"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"[,1]", "expected value at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {R"({,"a":1})", "key must be a string at line 1 column 2"},
      {R"({"a":1,2})", "key must be a string at line 1 column 8"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {"tru", "expected ident at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nil", "expected ident at line 1 column 2"},
      {"[\n1,\n2 x]", "expected `,` or `]` at line 3 column 3"},
      // Numbers
      {"01", "invalid number at line 1 column 2"},
      {"[-]", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[1e]", "invalid number at line 1 column 4"},
      {"[1e+]", "invalid number at line 1 column 5"},
      // A number cut short by the end of the text is malformed, not a missing value.
      {"-", "invalid number at line 1 column 1"},
      {"1.", "invalid number at line 1 column 2"},
      {"1e-", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"[-1e400]", "number out of range at line 1 column 7"},
      {"[" + std::string(400, '9') + "]", "number out of range at line 1 column 401"},
      // Strings
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12x4")", "invalid escape at line 1 column 6"},
      {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\ud800\n")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\xff\"", "invalid unicode code point at line 1 column 4"},
      {"\"\xc3\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},  // an encoded surrogate
      {"{\"\xc0\xaf\":1}", "invalid unicode code point at line 1 column 5"},   // an overlong key
      // Nesting: 127 levels open at once are fine, the 128th opening is refused.
      {nested(128), "recursion limit exceeded at line 1 column 128"},
      {"{\"a\":" + nested(127) + "}", "recursion limit exceeded at line 1 column 132"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.input), "error: " + c.expected) << c.input;
  // Both texts open exactly 127 levels, the second with the object as one of them, and must come
  // back unchanged.
  EXPECT_EQ(outcome(nested(127, "1")), nested(127, "1"));
  EXPECT_EQ(outcome("{\"a\":" + nested(126) + "}"), "{\"a\":" + nested(126) + "}");
}

// A JSON error passes up through the program's own Result whole.
talvo_browser::Result<std::size_t> count_members(std::string_view text) {
  // On failure TRY returns from this function at once, and the JSON error becomes the program's
  // own error type on the way out.
  Value v = TRY(parse(text));
  return v.size();
}

TEST(JsonParse, ErrorTextsWithoutPositionAreTheBareMessage) {
  EXPECT_EQ(count_members(R"({"a":1,"b":2})").value(), 2u);
  EXPECT_EQ(count_members("{").error().message(), "EOF while parsing an object at line 1 column 1");
  // An error made without a position leaves out the "at line" part. A Reader adds the place later,
  // through object_error or array_error.
  EXPECT_EQ(missing_field("id").text(), "missing field `id`");
  EXPECT_FALSE(missing_field("id").has_position());
  Error placed("expected value", Position{3, 7});
  EXPECT_EQ(placed.text(), "expected value at line 3 column 7");
  // The conversion is implicit. The position is folded into the message text, and the kind becomes
  // InvalidData.
  talvo_browser::Error as_program_error = placed;
  EXPECT_EQ(as_program_error.message(), "expected value at line 3 column 7");
  EXPECT_EQ(as_program_error.kind(), ErrorKind::InvalidData);
}

TEST(JsonVocabulary, ErrorKindsAndExpectedParts) {
  // The list of names is worded by its length: one name stands alone, two are joined with "or",
  // and three follow "one of".
  const std::vector<std::string_view> one = {"short"};
  const std::vector<std::string_view> two = {"short", "full"};
  const std::vector<std::string_view> three = {"system", "light", "dark"};
  EXPECT_EQ(duplicate_field("cmd").text(), "duplicate field `cmd`");
  EXPECT_EQ(invalid_length(1, with_elements("struct variant Cmd::PinTab", 2)).text(),
            "invalid length 1, expected struct variant Cmd::PinTab with 2 elements");
  EXPECT_EQ(invalid_length(0, with_elements("struct variant Cmd::CloseTab", 1)).text(),
            "invalid length 0, expected struct variant Cmd::CloseTab with 1 element");
  EXPECT_EQ(invalid_length(3, elements_in_sequence(2)).text(), "invalid length 3, expected 2 elements in sequence");
  // The singular is used for 1 alone; 0 takes the plural.
  EXPECT_EQ(elements_in_sequence(1), "1 element in sequence");
  EXPECT_EQ(elements_in_sequence(0), "0 elements in sequence");
  EXPECT_EQ(invalid_value("integer `-1`", "usize").text(), "invalid value: integer `-1`, expected usize");
  EXPECT_EQ(unknown_variant("Dark", three).text(), "unknown variant `Dark`, expected one of `system`, `light`, `dark`");
  EXPECT_EQ(unknown_variant("compact", two).text(), "unknown variant `compact`, expected `short` or `full`");
  EXPECT_EQ(unknown_variant("x", one).text(), "unknown variant `x`, expected `short`");
}

TEST(JsonVocabulary, ValueDescriptions) {
  const std::vector<Case> cases = {
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-1", "integer `-1`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"2.0", "floating point `2.0`"},
      {"2e0", "floating point `2.0`"},
      {"-0", "floating point `-0.0`"},
      {"1e3", "floating point `1000.0`"},
      {"2.5", "floating point `2.5`"},
      {"264.0", "floating point `264.0`"},
      {"1e21", "floating point `1000000000000000000000.0`"},
      {"1.5e-7", "floating point `0.00000015`"},
      {"18446744073709551616", "floating point `18446744073709552000.0`"},
      {R"("a\"b\\c\nd\u0000\u0007\u007f")", R"(string "a\"b\\c\nd\0\u{7}\u{7f}")"},
      {R"("Đã xoá")", R"(string "Đã xoá")"},
      {"null", "unit value"},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) {
    auto value = parse(c.input);
    // The value is dereferenced on the next line, so a row that does not parse must end the test
    // here.
    ASSERT_TRUE(value) << c.input;
    EXPECT_EQ(describe(*value, Words::Message), c.expected) << c.input;
  }
  EXPECT_EQ(quoted("tab \"1\"\t"), R"("tab \"1\"\t")");
  // The two word sets differ for null: "null" for settings, "unit value" for messages.
  EXPECT_EQ(describe(Value(), Words::Settings), "null");
  EXPECT_EQ(describe(Value(), Words::Message), "unit value");
}

TEST(JsonKinds, NumbersIntoFieldsOfEachWidth) {
  // These helpers dereference the parse result unchecked, so the texts given to them must be valid
  // JSON.
  auto as_u64 = [](std::string_view t) { return get<std::uint64_t>(*parse(t)); };
  auto as_u32 = [](std::string_view t) { return get<std::uint32_t>(*parse(t)); };
  auto as_i32 = [](std::string_view t) { return get<std::int32_t>(*parse(t)); };
  auto as_i64 = [](std::string_view t) { return get<std::int64_t>(*parse(t)); };
  EXPECT_EQ(as_u64("18446744073709551615").value(), UINT64_MAX);
  // An integer outside the field's range is an "invalid value", while a number of the wrong kind
  // is an "invalid type". `-0` and `1e3` are floats and fall under the second.
  EXPECT_EQ(as_u64("-1").error().text(), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(as_u64("-0").error().text(), "invalid type: floating point `-0.0`, expected u64");
  EXPECT_EQ(as_u64("1e3").error().text(), "invalid type: floating point `1000.0`, expected u64");
  // 2^64 is one past the largest u64 and has already become a float when parsed, so the error is
  // about the type and not the range.
  EXPECT_EQ(as_u64("18446744073709551616").error().text(),
            "invalid type: floating point `18446744073709552000.0`, expected u64");
  EXPECT_EQ(as_u64("null").error().text(), "invalid type: unit value, expected u64");
  EXPECT_EQ(as_u32("4294967295").value(), 4294967295u);
  EXPECT_EQ(as_u32("4294967296").error().text(), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(as_i32("-2147483648").value(), INT32_MIN);
  EXPECT_EQ(as_i32("-2147483649").error().text(), "invalid value: integer `-2147483649`, expected i32");
  EXPECT_EQ(as_i64("9223372036854775807").value(), INT64_MAX);
  EXPECT_EQ(as_i64("9223372036854775808").error().text(),
            "invalid value: integer `9223372036854775808`, expected i64");
  // The last argument replaces the type name in the message; the range checked is still that of
  // the 64-bit integer.
  EXPECT_EQ(get<std::uint64_t>(*parse("-1"), Words::Message, "usize").error().text(),
            "invalid value: integer `-1`, expected usize");
  // Integers are accepted where a float is wanted; the reverse is refused.
  EXPECT_EQ(get<double>(*parse("3")).value(), 3.0);
  EXPECT_EQ(get<double>(*parse("\"3\"")).error().text(), "invalid type: string \"3\", expected f64");
  EXPECT_EQ(get<bool>(*parse("1")).error().text(), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(get<std::string>(*parse("true")).error().text(), "invalid type: boolean `true`, expected a string");
  // A non-negative integer built in code reads like a parsed one.
  EXPECT_EQ(get<std::uint32_t>(Value(7)).value(), 7u);
}

// A reader in the manner of the record readers, to show where typed reads place errors.
Result<std::string> read_record(std::string_view text, Words words = Words::Settings) {
  Reader r(text, {.words = words});
  std::string out;
  auto c = r.peek();
  // unexpected words the error from what stands there. A valid value of another kind gives an
  // "invalid type" error, while text that starts no value, such as a byte order mark, gives
  // "expected value".
  if (!c || *c != '{') return std::unexpected(r.unexpected("struct Record"));
  if (auto ok = r.begin_object(); !ok) return std::unexpected(ok.error());
  // Holds the place within this one object across the next_key calls; a nested object or array
  // would need its own.
  Reader::Items items;
  bool seen_flag = false, seen_width = false;
  for (;;) {
    auto key = r.next_key(items);
    if (!key) return std::unexpected(key.error());
    // An empty key means that the closing brace was reached. It is not consumed yet: end_object
    // does that after the check for missing fields.
    if (!*key) break;
    // The key is a view that may point into the text or, when it had escapes, cannot; the copy
    // stays usable whatever is read next.
    const std::string k(**key);
    bool known = k == "flag" || k == "width";
    // Checked before the colon is read, so a repeated key is reported as such even when its colon
    // is missing. Unknown keys may repeat freely.
    if (known && ((k == "flag" && seen_flag) || (k == "width" && seen_width))) {
      return std::unexpected(r.object_error(duplicate_field(k)));
    }
    if (auto ok = r.colon(); !ok) return std::unexpected(ok.error());
    if (k == "flag") {
      auto v = r.read_bool();
      if (!v) return std::unexpected(v.error());
      seen_flag = true;
      out += *v ? "flag=true;" : "flag=false;";
    } else if (k == "width") {
      auto v = r.read_integer<std::uint32_t>();
      if (!v) return std::unexpected(v.error());
      seen_width = true;
      out += "width=" + std::to_string(*v) + ";";
    } else if (auto ok = r.skip_value(); !ok) {
      return std::unexpected(ok.error());
    }
  }
  // Runs before end_object, so that the error is placed at the object's closing brace and not
  // after it.
  if (!seen_width) return std::unexpected(r.object_error(missing_field("width")));
  if (auto ok = r.end_object(); !ok) return std::unexpected(ok.error());
  // Nothing but white space may follow the object. Without this call `{"width":1} x` would be
  // accepted.
  if (auto ok = r.finish(); !ok) return std::unexpected(ok.error());
  return out;
}

TEST(JsonReader, TypedReadsPlaceTheirErrors) {
  // A scalar of the wrong type is consumed first, so the column is its last byte: null at bytes 10
  // to 13 gives 13. An array or object is not entered, and the column is the byte before it, 10
  // for `[5]`. For repeated keys object_error moves over spaces and a closing brace but not over a
  // colon or a digit, which gives columns 18, 19 and 21 for the same key.
  const std::vector<Case> cases = {
      {R"({"flag":true,"width":3})", "flag=true;width=3;"},
      {R"({"x":[1,{"y":"\ud800"}],"width":3,"x":1e999})", "width=3;"},  // unknown values: syntax only
      {R"({"flag": null, "width": 1})", "error: invalid type: null, expected a boolean at line 1 column 13"},
      {R"({"width": -1})", "error: invalid value: integer `-1`, expected u32 at line 1 column 12"},
      {R"({"width": 264.0})", "error: invalid type: floating point `264.0`, expected u32 at line 1 column 15"},
      {R"({"width": "5"})", "error: invalid type: string \"5\", expected u32 at line 1 column 13"},
      {R"({"width": [5]})", "error: invalid type: sequence, expected u32 at line 1 column 10"},
      {R"({"width": {}})", "error: invalid type: map, expected u32 at line 1 column 10"},
      {R"({"flag": tru})", "error: expected ident at line 1 column 13"},
      {R"({"flag": "a)", "error: EOF while parsing a string at line 1 column 11"},
      {R"({"width":1,"width":2})", "error: duplicate field `width` at line 1 column 18"},
      {R"({"width":1,"width" 5})", "error: duplicate field `width` at line 1 column 19"},
      {R"({"width":1,"width"  })", "error: duplicate field `width` at line 1 column 21"},
      {R"({"flag":true} )", "error: missing field `width` at line 1 column 13"},
      {R"({"width":1,})", "error: trailing comma at line 1 column 12"},
      {R"({"width":1,"x":[1,]})", "error: trailing comma at line 1 column 19"},
      {R"({"width":1} x)", "error: trailing characters at line 1 column 13"},
      {"5", "error: invalid type: integer `5`, expected struct Record at line 1 column 1"},
      {"null", "error: invalid type: null, expected struct Record at line 1 column 4"},
      {"\xef\xbb\xbf{}", "error: expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto r = read_record(c.input);
    EXPECT_EQ(r ? *r : "error: " + r.error().text(), c.expected) << c.input;
  }
  // The word set given to the Reader changes the wording and leaves the position as it was.
  EXPECT_EQ(read_record("null", Words::Message).error().text(),
            "invalid type: unit value, expected struct Record at line 1 column 4");
}

TEST(JsonReader, FixedLengthArraysAndTheirEnd) {
  // [x, y]: two integers, nothing after them.
  auto pair = [](std::string_view text) -> std::string {
    Reader r(text);
    if (auto ok = r.begin_array(); !ok) return ok.error().text();
    Reader::Items items;
    int count = 0;
    // The count goes up only after an element was read, so at an early `]` it is the number found:
    // `[10]` reports length 1.
    for (; count < 2; ++count) {
      auto more = r.next_element(items);
      if (!more) return more.error().text();
      if (!*more) return r.array_error(invalid_length(count, "a tuple of size 2")).text();
      if (auto v = r.read_integer<std::int32_t>(); !v) return v.error().text();
    }
    // Checks that the array ends right after the second number. After a comma, a `]` is called a
    // trailing comma; another element or the end of the text gives "trailing characters". No comma
    // and no text left is an unexpected end.
    if (auto ok = r.end_array(); !ok) return ok.error().text();
    return "ok";
  };
  EXPECT_EQ(pair("[10, 20]"), "ok");
  EXPECT_EQ(pair("[10]"), "invalid length 1, expected a tuple of size 2 at line 1 column 4");
  EXPECT_EQ(pair("[10, 20, 30]"), "trailing characters at line 1 column 10");
  EXPECT_EQ(pair("[10, 20,]"), "trailing comma at line 1 column 9");
  EXPECT_EQ(pair("[10, 20,"), "trailing characters at line 1 column 8");
  EXPECT_EQ(pair("[10, 20"), "EOF while parsing a list at line 1 column 7");
  EXPECT_EQ(pair("[10, 2.5]"), "invalid type: floating point `2.5`, expected i32 at line 1 column 8");
}

TEST(JsonReader, SkipCountsNestingUnlessTheReaderSaysNot) {
  // 500 levels around a string with a lone surrogate and a byte that is not UTF-8. Skipping
  // accepts both faults in the string, so depth is the one thing that can stop it.
  const std::string deep = nested(500, "\"\\ud800\xff\"");
  // With the budget off, the 500 levels pass; the default Reader below stops at the 128th.
  Reader unbounded(deep, {.budgeted_skip = false});
  EXPECT_TRUE(unbounded.skip_value());
  EXPECT_TRUE(unbounded.finish());
  Reader budgeted(deep);
  EXPECT_EQ(budgeted.skip_value().error().text(), "recursion limit exceeded at line 1 column 128");
  // Skipping checks syntax all the same.
  for (std::string_view bad : {"[1,]", "{\"a\":1,}", "[\"\\x\"]", "[01]", "{\"a\" 1}", "[\"a\x01\"]"}) {
    // Each way of reading needs its own Reader, because a Reader moves forward through its text
    // and cannot start again.
    Reader skip(bad);
    Reader build(bad);
    auto skipped = skip.skip_value();
    auto built = read_value(build);
    ASSERT_FALSE(skipped) << bad;
    ASSERT_FALSE(built) << bad;
    // Skipping a value and building it must give the same error for the same broken text.
    EXPECT_EQ(skipped.error(), built.error()) << bad;
  }
}

TEST(JsonReader, KeysAndStringsWithoutEscapesPointIntoTheText) {
  const std::string text = R"({"plain":"v","th\u0065me":"a\nb"})";
  Reader r(text);
  ASSERT_TRUE(r.begin_object());
  Reader::Items items;
  auto key = r.next_key(items);
  ASSERT_TRUE(key && *key);
  EXPECT_EQ(**key, "plain");
  // The view must lie within the text itself, which proves that nothing was copied. It also means
  // that the text has to outlive the keys read from it.
  EXPECT_TRUE((*key)->data() >= text.data() && (*key)->data() < text.data() + text.size());
  ASSERT_TRUE(r.colon());
  EXPECT_EQ(r.read_string().value(), "v");
  key = r.next_key(items);
  EXPECT_EQ(**key, "theme");
  ASSERT_TRUE(r.colon());
  EXPECT_EQ(r.read_string().value(), "a\nb");
  // The dereference takes the result apart: the call succeeds, and the key inside is empty because
  // the object has ended.
  EXPECT_FALSE(*r.next_key(items));
  EXPECT_TRUE(r.end_object());
  EXPECT_TRUE(r.finish());
}

TEST(JsonContent, KeepsTextOrderRepeatedKeysAndNumberKinds) {
  // The key `b` appears twice, around another key. Content keeps both in their places, which is
  // what lets a message reader refuse repeated keys.
  Reader r(R"({"b":1,"a":{"z":-0,"y":2},"b":-3,"c":[1.5,"s",null,true]})");
  auto content = read_content(r);
  ASSERT_TRUE(content);
  const auto& entries = content->entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].key, "b");
  EXPECT_EQ(entries[0].value.number(), Number::of_unsigned(1));
  EXPECT_EQ(entries[1].value.entries()[0].key, "z");
  // `-0` is kept as a float here as well, so the sign of zero is not lost between text and value.
  EXPECT_EQ(entries[1].value.entries()[0].value.number(), Number::of_float(-0.0));
  EXPECT_EQ(entries[2].key, "b");
  EXPECT_EQ(entries[2].value.number(), Number::of_signed(-3));
  EXPECT_EQ(describe(entries[3].value.elements()[0], Words::Message), "floating point `1.5`");
  // The typed reads work on Content as on a Value, with the same error text.
  EXPECT_EQ(get<std::uint64_t>(entries[2].value).error().text(), "invalid value: integer `-3`, expected u64");
  // As a value: each key once, the last wins, byte order.
  EXPECT_EQ(to_compact(to_value(*content)).value(), R"({"a":{"y":2,"z":-0.0},"b":-3,"c":[1.5,"s",null,true]})");
  // Converting by move must give the same value as converting by copy. The move is made from a
  // copy, so the original can still be read for the comparison.
  Content copy = *content;
  EXPECT_TRUE(identical(to_value(std::move(copy)), to_value(*content)));
  // Content is read under the same budget and string rules as a value.
  const std::string deep_text = nested(128);
  // The Reader looks into the string and does not own it, so the text needs a named variable that
  // lives as long as the Reader.
  Reader deep(deep_text);
  EXPECT_EQ(read_content(deep).error().text(), "recursion limit exceeded at line 1 column 128");
  Reader bad("[\"\\udc00\"]");
  EXPECT_EQ(read_content(bad).error().text(), "lone leading surrogate in hex escape at line 1 column 8");
}

TEST(JsonValue, IdenticalTellsNumberKindsApart) {
  // Numbers are compared by kind as well as by amount: 1 and 1.0 differ, and so do 0.0 and -0.0,
  // which ordinary float comparison would call equal.
  EXPECT_TRUE(identical(*parse(R"({"a":[1,-1,1.5,"x",null]})"), *parse(R"({"a":[1,-1,1.5,"x",null]})")));
  EXPECT_FALSE(identical(*parse("1"), *parse("1.0")));
  EXPECT_FALSE(identical(*parse("0.0"), *parse("-0")));
  EXPECT_FALSE(identical(*parse("[1]"), *parse("[1,2]")));
  EXPECT_FALSE(identical(*parse(R"({"a":1})"), *parse(R"({"b":1})")));
}

TEST(JsonWriter, FloatForms) {
  // The output is the shortest text that reads back as the same float. Plain decimals are used
  // from 0.00001 up to 1e15; 1e-6 and 1e16 already take an exponent. A whole number keeps `.0`, so
  // it reads back as a float and not as an integer. NaN and infinity have no JSON form and become
  // null.
  const std::vector<std::pair<double, std::string>> cases = {
      {1.0, "1.0"},
      {0.5, "0.5"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.2345e20, "1.2345e20"},
      {123456.789, "123456.789"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [v, text] : cases) {
    EXPECT_EQ(format_float(v), text);
    // NaN and infinity were written as null and cannot be read back as numbers, so they are left
    // out.
    if (std::isfinite(v)) {
      // Comparing the bits and not the numbers catches a lost sign on -0.0, since -0.0 == 0.0 is
      // true.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(parse(text)->get<double>()), std::bit_cast<std::uint64_t>(v)) << text;
    }
  }
}

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControls) {
  // The slash, \x7f, U+2028 and the two accented letters must pass through unescaped, although the
  // reader also accepts an escaped slash.
  Value v = std::string("\"\\/\b\f\n\r\t\x01\x1f\x7f<>\xe2\x80\xa8\xc4\x90\xc3\xa3");
  EXPECT_EQ(to_compact(v).value(), "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f<>\xe2\x80\xa8\xc4\x90\xc3\xa3\"");
  // Text that is not UTF-8 is an error of the writer, not something it repairs. The error has no
  // position because there is no source text. Keys are checked like values, in the pretty form
  // too.
  Value bad = {{"k", std::string("a\xff")}};
  EXPECT_EQ(to_compact(bad).error().text(), "invalid unicode code point");
  Value bad_key = {{std::string("\xc3"), 1}};
  EXPECT_EQ(to_pretty(bad_key).error().text(), "invalid unicode code point");
}

TEST(JsonWriter, PrettyFormOfTheStateFiles) {
  // Members are indented by two spaces for each level and sorted by key. Empty arrays and objects
  // stay on one line, and no line break follows the last brace.
  const Value v = *parse(R"({"b":{},"a":[],"c":[1,{"d":null,"e":"x"}],"f":2.0})");
  EXPECT_EQ(to_pretty(v).value(),
            "{\n"
            "  \"a\": [],\n"
            "  \"b\": {},\n"
            "  \"c\": [\n"
            "    1,\n"
            "    {\n"
            "      \"d\": null,\n"
            "      \"e\": \"x\"\n"
            "    }\n"
            "  ],\n"
            "  \"f\": 2.0\n"
            "}");
  EXPECT_EQ(to_pretty(Value::array()).value(), "[]");
  EXPECT_EQ(to_pretty(Value::object()).value(), "{}");
  EXPECT_EQ(to_pretty(Value("x")).value(), "\"x\"");
}

TEST(JsonWriter, RecordsKeepDeclarationOrder) {
  auto record = [](Style style) {
    // One function writes the same record in either style, so the expected texts differ in white
    // space alone.
    Writer w(style);
    // A Writer keeps members in the order of the calls, unlike a Value: "running" stays first. The
    // parsed value under "extra" has already sorted its keys, so `{"z":1,"a":2}` comes out with
    // `a` first. An empty optional is written as null and not left out.
    w.begin_object()
        .member("running", true)
        .member("started", std::uint64_t{1700000000000})
        .member("x", -5)
        .member("risk", std::optional<std::string>())
        .member("tabs", std::vector<std::string>{"a", "b"})
        .member("none", std::vector<int>{})
        .key("extra")
        .value(*parse(R"({"z":1,"a":2})"))
        .end_object();
    // finish is called on a moved Writer, which ends its use; nothing more may be written to it
    // afterwards.
    return std::move(w).finish().value();
  };
  EXPECT_EQ(record(Style::Compact),
            R"({"running":true,"started":1700000000000,"x":-5,"risk":null,"tabs":["a","b"],"none":[],"extra":{"a":2,"z":1}})");
  EXPECT_EQ(record(Style::Pretty),
            "{\n  \"running\": true,\n  \"started\": 1700000000000,\n  \"x\": -5,\n  \"risk\": null,\n"
            "  \"tabs\": [\n    \"a\",\n    \"b\"\n  ],\n  \"none\": [],\n  \"extra\": {\n    \"a\": 2,\n"
            "    \"z\": 1\n  }\n}");
}

TEST(JsonWriter, CompactTextReadsBackAsTheSameValue) {
  // Gathers the hard cases: a NUL inside a string, the outermost integers of both signs, -0.0, the
  // smallest float above zero, an empty key, and empty containers inside one another.
  const std::string text =
      R"({"s":"\u0000\u001f\"\\é😀","n":[0,-1,18446744073709551615,-9223372036854775808,0.1,-0.0,1e300,5e-324],)"
      R"("o":{"":{"a":[[],{}]}},"b":[true,false,null]})";
  const Value v = *parse(text);
  const Value again = *parse(to_compact(v).value());
  // identical is used because it also notices a number that changed its kind, such as -0.0 coming
  // back as an integer.
  EXPECT_TRUE(identical(v, again));
  // The pretty form must carry the same value, since it differs from the compact one in white
  // space alone.
  EXPECT_TRUE(identical(*parse(to_pretty(v).value()), v));
}

}  // namespace
}  // namespace talvo_browser::core::json
