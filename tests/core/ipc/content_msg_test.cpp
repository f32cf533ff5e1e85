/*
 * Checks how the text of a page message becomes a typed message, is written back, or is refused.
 * Several tests are tables of input and wanted text: outcome sends each input through
 * parse_content_msg and writes the result as compact JSON, so one string comparison covers both
 * the accepted fields and their written form. Where the reason for a refusal matters, error_of
 * uses decode_content_msg instead, which applies no size cap and keeps the error. A message may
 * come as an object with a `t` key or as an array with the tag first, and the tables try both. The
 * last test covers the separate colour normaliser.
 */
#include "core/ipc/content_msg.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/json/json.h"
#include "test_support.h"

namespace talvo_browser::core::ipc {
namespace {

// What a page's text gives: the message written as compact JSON (keys in byte order), or
// "none".
std::string outcome(std::string_view text) {
  // The false argument asks for the object form, so an input in array form also comes back as an
  // object with `t` among its sorted keys.
  auto msg = parse_content_msg(text);
  return msg ? json::to_compact(content_msg_to_value(*msg, false)).value() : "none";
}

// The error behind a refusal (parse_content_msg itself never says).
std::string error_of(std::string_view text) {
  // An accepted text gives "accepted", so a wrongly accepted input shows up as a plain text
  // mismatch.
  auto msg = decode_content_msg(text);
  return msg ? "accepted" : msg.error().text();
}

using Table = std::vector<std::pair<std::string, std::string>>;

// EXPECT lets the remaining rows run after a failure, and the streamed input tells which row it
// was.
void check(const Table& table) {
  for (const auto& [input, want] : table) EXPECT_EQ(outcome(input), want) << input;
}

constexpr const char* kNone = "none";

// The two forms treat surplus data differently: an unknown key in an object is ignored, but a
// surplus element in an array refuses the message, so `{"t":"scroll","y":120}` passes and
// `["scroll",0]` does not. The tag may stand after other keys, a repeated known key is refused
// even with an equal value, and names are case-sensitive, which makes `URL` an unknown key beside
// `url`. White space may follow the message; other text may not.
TEST(ContentMsg, EnvelopeAndUnitVariants) {
  check({
      {R"({"t":"scroll"})", R"({"t":"scroll"})"},
      {R"({"t":"scroll","y":120})", R"({"t":"scroll"})"},
      {R"(["scroll"])", R"({"t":"scroll"})"},
      {R"(["scroll",0])", kNone},
      {R"({"url":"u","t":"cosmetic"})", R"({"t":"cosmetic","url":"u"})"},
      {R"({"t":"cosmetic","t":"cosmetic","url":"u"})", kNone},
      {R"({"url":"u"})", kNone},
      {"[]", kNone},
      {R"({"t":null})", kNone},
      {R"({"t":"Cosmetic","url":"u"})", kNone},
      {R"({"t":"cosmetic"})", kNone},
      {R"({"t":"cosmetic","url":null})", kNone},
      {R"({"t":"cosmetic","url":"u","URL":"v"})", R"({"t":"cosmetic","url":"u"})"},
      {R"({"t":"cosmetic","url":"u","url":"u"})", kNone},
      {R"({"cmd":"reload"})", kNone},
      {"{\"t\":\"dismiss\"} \r\n\t", R"({"t":"dismiss"})"},
      {R"({"t":"dismiss"} x)", kNone},
      {R"({"t":"dismiss"}{})", kNone},
      {"", kNone},
      {"\"scroll\"", kNone},
      {R"({"t":"warm","host":"h","extra":[1,{"a":null}]})", R"({"host":"h","t":"warm"})"},
      {R"(["limitMenu"])", R"({"t":"limitMenu"})"},
      {R"({"t":"linkHoverEnd"})", R"({"t":"linkHoverEnd"})"},
      {R"({"t":"peekEscape"})", R"({"t":"peekEscape"})"},
      {R"({"t":"zapDone"})", R"({"t":"zapDone"})"},
      {R"({"t":"extStorePrompt","x":{}})", R"({"t":"extStorePrompt"})"},
  });
}

TEST(ContentMsg, ErrorWordsNameTheContentMsgSet) {
  // The lengths leave out the tag: `"u",1,2` is 3 values, while linkHover takes url, x, y, w, h
  // and dpr, which is 6.
  EXPECT_EQ(error_of(R"(["linkHover","u",1,2])"),
            "invalid length 3, expected struct variant ContentMsg::LinkHover with 6 elements");
  // Too many values are worded differently from too few: the expected part here is the bare
  // element count, without the variant's name.
  EXPECT_EQ(error_of(R"(["cosmetic","u","v"])"), "invalid length 2, expected 1 element in sequence");
  // Column 19 is the closing quote of the second `t` key, so the repeat is reported before its
  // value is read.
  EXPECT_EQ(error_of(R"({"t":"cosmetic","t":"cosmetic","url":"u"})"), "duplicate field `t` at line 1 column 19");
  // A missing tag is known only once the object ends, hence column 11, the closing brace.
  EXPECT_EQ(error_of(R"({"url":"u"})"), "missing field `t` at line 1 column 11");
  EXPECT_EQ(error_of("5"), "invalid type: integer `5`, expected internally tagged enum ContentMsg at line 1 column 1");
  const std::string tags =
      "`cosmetic`, `classIds`, `media`, `warm`, `linkHover`, `linkHoverEnd`, `peek`, `peekEscape`, `mediaFound`, "
      "`scroll`, `reader`, `readerState`, `readerPrefs`, `zap`, `zapUndo`, `zapDone`, `limitMenu`, `dismiss`, "
      "`popupBlocked`, `theme`, `extStorePrompt`";
  EXPECT_EQ(error_of(R"({"t":"Cosmetic"})"), "unknown variant `Cosmetic`, expected one of " + tags + " at line 1 column 15");
  // The position of a tag in this list is what read_content_msg_tag returns. Counting from 0 in
  // the order of the error text above, `theme` is the 20th name and so gives 19. Inserting a tag
  // earlier in the list shifts it.
  ASSERT_EQ(content_msg_tags().size(), 21u);
  json::Reader reader(R"( "theme")");
  EXPECT_EQ(read_content_msg_tag(reader).value(), 19u);
}

TEST(ContentMsg, FieldKinds) {
  // Left without its closing brace so that each row can append `dpr` or close the object without
  // it.
  const std::string hover = R"({"t":"linkHover","url":"u","x":10,"y":20.5,"w":100,"h":18)";
  // Coordinates are floats and take integers too, so 10 is written back as 10.0. The reader size
  // is an unsigned 32-bit integer: 4294967295 fits, 4294967296 does not, and 20.0 or 2e1 are
  // refused although their value is whole. Strings are not judged here: an empty url and "not a
  // colour" both pass.
  check({
      {hover + R"(,"dpr":1.25})", R"({"dpr":1.25,"h":18.0,"t":"linkHover","url":"u","w":100.0,"x":10.0,"y":20.5})"},
      {hover + R"(,"dpr":"1"})", kNone},
      {hover + "}", kNone},
      {R"(["linkHover","u",-1,-2.5,0,0,1e300])",
       R"({"dpr":1e300,"h":0.0,"t":"linkHover","url":"u","w":0.0,"x":-1.0,"y":-2.5})"},
      {R"({"t":"readerPrefs","size":20,"theme":"sepia","font":"serif"})",
       R"({"font":"serif","size":20,"t":"readerPrefs","theme":"sepia"})"},
      {R"({"t":"readerPrefs","size":20.0,"theme":"sepia","font":"serif"})", kNone},
      {R"({"t":"readerPrefs","size":2e1,"theme":"sepia","font":"serif"})", kNone},
      {R"({"t":"readerPrefs","size":-2,"theme":"sepia","font":"serif"})", kNone},
      {R"({"t":"readerPrefs","size":"20","theme":"sepia","font":"serif"})", kNone},
      {R"({"t":"readerPrefs","size":4294967296,"theme":"sepia","font":"serif"})", kNone},
      {R"({"t":"readerPrefs","size":4294967295,"theme":"","font":""})",
       R"({"font":"","size":4294967295,"t":"readerPrefs","theme":""})"},
      {R"(["readerPrefs",0,"x","y"])", R"({"font":"y","size":0,"t":"readerPrefs","theme":"x"})"},
      {R"({"t":"reader","available":1})", kNone},
      {R"({"t":"reader","available":"true"})", kNone},
      {R"({"t":"reader","available":true})", R"({"available":true,"t":"reader"})"},
      {R"(["readerState",false])", R"({"open":false,"t":"readerState"})"},
      {R"({"t":"classIds","classes":[],"ids":[]})", R"({"classes":[],"ids":[],"t":"classIds"})"},
      {R"({"t":"classIds","classes":["a",1],"ids":[]})", kNone},
      {R"({"t":"classIds","classes":["a"]})", kNone},
      {R"({"t":"zap","selector":"#a > b"})", R"({"selector":"#a > b","t":"zap"})"},
      {R"(["zapUndo","x"])", R"({"selector":"x","t":"zapUndo"})"},
      {R"({"t":"popupBlocked","url":""})", R"({"t":"popupBlocked","url":""})"},
      {R"({"t":"theme","color":"not a colour"})", R"({"color":"not a colour","t":"theme"})"},
      {R"({"t":"peek","url":5})", kNone},
  });
  // Builds a list of 5000 names, "c0" to "c4999", with a comma before each one but the first. That
  // is about 39,000 bytes, which still fits the size cap, so the list is kept whole and not
  // shortened.
  std::string many = R"({"t":"classIds","ids":[],"classes":[)";
  for (int i = 0; i < 5000; ++i) many += (i ? ",\"c" : "\"c") + std::to_string(i) + "\"";
  many += "]}";
  auto msg = parse_content_msg(many);
  // ASSERT stops the test here, because the next line dereferences msg.
  ASSERT_TRUE(msg);
  EXPECT_EQ(std::get<ContentMsg::ClassIds>(msg->value).classes.size(), 5000u);
}

TEST(ContentMsg, MediaFoundAndItsVariants) {
  // An open object again; each row adds its optional fields and the closing brace.
  const std::string found = R"({"t":"mediaFound","url":"u","kind":"video")";
  // A null optional field counts as absent and is left out when written, but an empty variants
  // list is kept as `[]`. Inside a variant the rule differs: a missing label becomes "", while a
  // null label is refused. A variant may be an object or an array of one or two strings. The array
  // form of the whole message needs all six values, with null standing for the absent ones.
  check({
      {found + "}", R"({"kind":"video","t":"mediaFound","url":"u"})"},
      {found + R"(,"duration":null,"label":null,"height":null,"variants":null})",
       R"({"kind":"video","t":"mediaFound","url":"u"})"},
      {found + R"(,"variants":[]})", R"({"kind":"video","t":"mediaFound","url":"u","variants":[]})"},
      {found + R"(,"duration":12.5,"label":"HD","height":720})",
       R"({"duration":12.5,"height":720,"kind":"video","label":"HD","t":"mediaFound","url":"u"})"},
      {found + R"(,"height":-1})", kNone},
      {found + R"(,"variants":[{"url":"a"}]})",
       R"({"kind":"video","t":"mediaFound","url":"u","variants":[{"label":"","url":"a"}]})"},
      {found + R"(,"variants":[["a"]]})",
       R"({"kind":"video","t":"mediaFound","url":"u","variants":[{"label":"","url":"a"}]})"},
      {found + R"(,"variants":[["a","720p"],{"label":"1080p","url":"b","x":1}]})",
       R"({"kind":"video","t":"mediaFound","url":"u","variants":[{"label":"720p","url":"a"},{"label":"1080p","url":"b"}]})"},
      {found + R"(,"variants":[{"label":"720p"}]})", kNone},
      {found + R"(,"variants":[[]]})", kNone},
      {found + R"(,"variants":[["a","b","c"]]})", kNone},
      {found + R"(,"variants":[{"url":"a","label":null}]})", kNone},
      {found + R"(,"variants":[{"url":"a","url":"b"}]})", kNone},
      {found + R"(,"variants":["a"]})", kNone},
      {found + R"(,"variants":{}})", kNone},
      {R"(["mediaFound","u","video"])", kNone},
      {R"(["mediaFound","u","video",null,null,null,null])", R"({"kind":"video","t":"mediaFound","url":"u"})"},
  });
  // Known keys map to their place in the array form, and an unknown key gives 6, one past the last
  // field. The match is case-sensitive, so "Url" is unknown.
  EXPECT_EQ(media_found_field_from_str("url"), 0u);
  EXPECT_EQ(media_found_field_from_str("variants"), 5u);
  EXPECT_EQ(media_found_field_from_str("Url"), 6u);
  const std::uint8_t height[] = {'h', 'e', 'i', 'g', 'h', 't'};
  EXPECT_EQ(media_found_field_from_bytes(height), 4u);

  // Reads the text into a Content tree first. The field readers below work on that tree and no
  // longer on the text, which is why their errors carry no line and column.
  auto content = [](std::string_view text) {
    json::Reader reader(text);
    return json::read_content(reader).value();
  };
  EXPECT_EQ(read_media_variants(content(R"([["a"]])")).value(), (std::vector<MediaVariantIn>{{"a", ""}}));
  EXPECT_EQ(read_media_variants(content(R"([5])")).error().text(),
            "invalid type: integer `5`, expected struct MediaVariantIn");
  EXPECT_EQ(read_string_list(content(R"(["a","b"])")).value(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(read_string_list(content(R"(["a",1])")).error().text(), "invalid type: integer `1`, expected a string");
}

TEST(ContentMsg, SizeCapAndNesting) {
  // A text of exactly the cap is read; one byte more is dropped unread (even when valid).
  const std::string head = R"({"t":"zap","selector":")";
  // The 2 is the closing quote and brace: head, filler and those two bytes add up to exactly the
  // cap. The longer text below subtracts 1 instead and so ends one byte over.
  std::string at_cap = head + std::string(kContentMsgMaxBytes - head.size() - 2, 'a') + "\"}";
  ASSERT_EQ(at_cap.size(), kContentMsgMaxBytes);
  EXPECT_TRUE(parse_content_msg(at_cap));
  std::string over = head + std::string(kContentMsgMaxBytes - head.size() - 1, 'a') + "\"}";
  // The over-long text decodes without error, which proves that the refusal on the next line comes
  // from its length alone.
  EXPECT_TRUE(decode_content_msg(over));
  EXPECT_FALSE(parse_content_msg(over));

  auto nested = [](int arrays) { return std::string(arrays, '[') + std::string(arrays, ']'); };
  // The message object is itself one level, so 126 arrays make 127 open levels, the most allowed,
  // and 127 arrays make 128. The limit holds even though `extra` is an unknown key whose value is
  // thrown away.
  EXPECT_NE(outcome(R"({"t":"warm","host":"h","extra":)" + nested(126) + "}"), kNone);
  EXPECT_EQ(outcome(R"({"t":"warm","host":"h","extra":)" + nested(127) + "}"), kNone);
  // The first 24 characters are exactly the words "recursion limit exceeded"; the position after
  // them is cut off.
  EXPECT_EQ(error_of(R"({"t":"warm","host":"h","extra":)" + nested(127) + "}").substr(0, 24), "recursion limit exceeded");
}

TEST(ContentMsg, RefusalLeavesNoLogLine) {
  // The capture must exist before the calls, or their log lines would be missed. The three texts
  // fail in different ways: an unknown tag, a length over the cap, and text that is not JSON.
  testing::LogCapture log;
  EXPECT_FALSE(parse_content_msg(R"({"t":"nope"})"));
  EXPECT_FALSE(parse_content_msg(std::string(kContentMsgMaxBytes + 1, ' ')));
  EXPECT_FALSE(parse_content_msg("x"));
  EXPECT_TRUE(log.lines().empty());
}

// The object and the array forms that a message writes read back as the same message.
TEST(ContentMsg, WrittenFormsReadBack) {
  for (std::string text : {R"({"t":"mediaFound","url":"u","kind":"k","height":3,"variants":[["a","b"]]})",
                           R"({"t":"media","playing":true,"title":"x","rate":1.5})", R"({"t":"zapDone"})",
                           R"({"t":"linkHover","url":"u","x":1,"y":2,"w":3,"h":4,"dpr":2})"}) {
    auto msg = parse_content_msg(text);
    ASSERT_TRUE(msg) << text;
    // In the array form a value is known by its place. The mediaFound text has a height but no
    // duration or label, so the written array must hold fillers for those two, or height would be
    // read as another field.
    for (bool array_form : {false, true}) {
      auto written = json::to_compact(content_msg_to_value(*msg, array_form)).value();
      EXPECT_EQ(parse_content_msg(written), msg) << written;
    }
  }
}

TEST(NormalizeHexColor, Table) {
  // White space is trimmed from both ends, including Unicode spaces such as U+00A0 and U+3000,
  // then exactly `#` and six hex digits must remain, which are lowered. Spaces after the `#` are
  // not trimmed. "#abcde\xC3" has the right length of 7 bytes and fails on its last byte, so the
  // digits must be checked as well as the length.
  const std::vector<std::pair<std::string, std::optional<std::string>>> table = {
      {" #AbCdEf\n", "#abcdef"},
      {"#ABCDEF", "#abcdef"},
      {"#012345", "#012345"},
      {"\u00A0#ABCDEF\u3000", "#abcdef"},
      {"\u2028\u0085#abcdef\u205F", "#abcdef"},
      {"#abc", std::nullopt},
      {"#abcdef0", std::nullopt},
      {"#abcdef00", std::nullopt},
      {"abcdef", std::nullopt},
      {"#abcdeg", std::nullopt},
      {"# abcdef", std::nullopt},
      {"#\uFF11abc", std::nullopt},  // a full-width digit: 7 bytes, not 7 characters
      {"", std::nullopt},
      {"\u200B#abcdef", std::nullopt},  // a zero-width space is not white space
      {"#abcde\xC3", std::nullopt},
  };
  for (const auto& [input, want] : table) EXPECT_EQ(normalize_hex_color(input), want) << input;
}

}  // namespace
}  // namespace talvo_browser::core::ipc
