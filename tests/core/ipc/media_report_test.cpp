/*
 * Checks the reading of a "media" message into a MediaReport and the writing of a MediaSession.
 * Reports are tested by two routes: report_of takes whole messages through parse_content_msg, and
 * read_media_report works on a Content tree, where the exact error can be seen. Fields missing
 * from a report stay empty, whereas a written session has every key, with defaults filled in.
 */
#include "core/ipc/media_report.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/ipc/content_msg.h"
#include "core/json/json.h"

namespace talvo_browser::core::ipc {
namespace {

// The report that a "media" message carries, or none when the message is refused.
std::optional<MediaReport> report_of(std::string_view text) {
  // The text must carry the tag "media": std::get throws on an accepted message of any other type.
  auto msg = parse_content_msg(text);
  if (!msg) return std::nullopt;
  return std::get<ContentMsg::Media>(msg->value);
}

// Starts from a default report and applies one change, so an expected value names just the fields
// that differ from the default. The callable must take its argument by reference, or the change
// would be lost.
MediaReport with(auto change) {
  MediaReport r;
  change(r);
  return r;
}

TEST(MediaReport, DefaultsNullsAndKinds) {
  // Null is accepted for the title and counts as absent, but refused for `playing`, in both forms.
  // The array form may stop early, so `["media"]` equals an empty report, yet it holds at most 13
  // values after the tag: the last row has 14 and is refused. A repeated key is refused even when
  // its first value was null, so the reader must remember that it saw the key, not whether it
  // holds a value.
  const std::vector<std::pair<std::string, std::optional<MediaReport>>> table = {
      {R"({"t":"media"})", MediaReport{}},
      {R"(["media"])", MediaReport{}},
      {R"({"t":"media","none":true})", with([](MediaReport& r) { r.none = true; })},
      {R"({"t":"media","playing":null})", std::nullopt},
      {R"(["media",null])", std::nullopt},
      {R"(["media",true])", with([](MediaReport& r) { r.playing = true; })},
      {R"({"t":"media","title":null})", MediaReport{}},
      {R"({"t":"media","position":12})", with([](MediaReport& r) { r.position = 12.0; })},
      {R"({"t":"media","position":-3.5})", with([](MediaReport& r) { r.position = -3.5; })},
      {R"({"t":"media","position":"12"})", std::nullopt},
      {R"({"t":"media","rate":true})", std::nullopt},
      {R"({"t":"media","video":1})", std::nullopt},
      {R"({"t":"media","canNext":"true"})", std::nullopt},
      {R"({"t":"media","pip":false})", with([](MediaReport& r) { r.pip = false; })},
      {R"({"t":"media","artwork":5})", std::nullopt},
      {R"({"t":"media","title":"a","title":"b"})", std::nullopt},
      {R"({"t":"media","title":null,"title":"b"})", std::nullopt},
      {R"({"t":"media","Title":"x","other":{"a":[1,{"b":null}]}})", MediaReport{}},
      {R"({"t":"media","playing":true,"title":"T","artist":"A","album":"L","artwork":"https://x/a.png",)"
       R"("position":1,"duration":2.5,"rate":1,"video":true,"canPrev":false,"canNext":true,"pip":false})",
       MediaReport{true, "T", "A", "L", "https://x/a.png", 1.0, 2.5, 1.0, true, false, true, false, std::nullopt}},
      {R"(["media",false,"t",null,"",null,0,null,-1,null,true,null,false,true])",
       MediaReport{false, "t", std::nullopt, "", std::nullopt, 0.0, std::nullopt, -1.0, std::nullopt, true,
                   std::nullopt, false, true}},
      {R"(["media",false,"t",null,"",null,0,null,-1,null,true,null,false,true,null])", std::nullopt},
  };
  for (const auto& [input, want] : table) EXPECT_EQ(report_of(input), want) << input;
}

TEST(MediaReport, ReaderAndKeyMap) {
  auto content = [](std::string_view text) {
    json::Reader reader(text);
    return json::read_content(reader).value();
  };
  EXPECT_EQ(read_media_report(content(R"({"playing":true})")).value(), with([](MediaReport& r) { r.playing = true; }));
  EXPECT_EQ(read_media_report(content("5")).error().text(), "invalid type: integer `5`, expected struct MediaReport");
  EXPECT_EQ(read_media_report(content(R"({"title":1})")).error().text(), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(read_media_report(content(R"({"playing":null})")).error().text(),
            "invalid type: unit value, expected a boolean");
  // With no tag in front, this array holds false, twelve nulls and 1, which is 14 values. The
  // length error comes although the first 13 would make a valid report.
  EXPECT_EQ(read_media_report(content("[false,null,null,null,null,null,null,null,null,null,null,null,null,1]")).error().text(),
            "invalid length 14, expected 13 elements in sequence");
  EXPECT_EQ(read_media_report(content(R"({"title":null,"title":"b"})")).error().text(), "duplicate field `title`");

  // This is the order of the array form, and each key's index is its place there. Moving a key
  // changes the meaning of array messages.
  const std::vector<std::string_view> keys = {"playing", "title",   "artist",  "album", "artwork",
                                              "position", "duration", "rate",   "video", "canPrev",
                                              "canNext",  "pip",      "none"};
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(media_report_field_from_str(keys[i]), i) << keys[i];
  // An unknown key gives no index at all, unlike media_found_field_from_str, which returns a
  // number past the last field. The tag key `t` is not a field of the report either.
  EXPECT_EQ(media_report_field_from_str("Title"), std::nullopt);
  EXPECT_EQ(media_report_field_from_str("t"), std::nullopt);
  const std::uint8_t pip[] = {'p', 'i', 'p'};
  EXPECT_EQ(media_report_field_from_bytes(pip), 11u);
}

TEST(MediaSession, WrittenWithEveryKeyInByteOrder) {
  MediaSession s;
  // The other members keep their defaults, which shows that rate starts at 1.0 while position and
  // duration start at 0.0. The time stays an integer in the output.
  s.at = 1700000000123;
  EXPECT_EQ(json::to_compact(write_media_report(s)).value(),
            R"({"album":"","artist":"","artwork":"","at":1700000000123,"canNext":false,"canPrev":false,)"
            R"("duration":0.0,"pip":false,"playing":false,"position":0.0,"rate":1.0,"title":"","video":false})");
  // The members are set in declaration order, where `at` follows rate, but the output sorts keys
  // by byte: "artwork" comes before "at", and "canNext" before "canPrev". The integer 200 is
  // stored in a float member and so is written as 200.0.
  s = {"Bài hát", "Ca sĩ", "Album", "https://x/a.jpg", 12.5, 200, 1.25, 5, true, true, false, true, true};
  EXPECT_EQ(json::to_compact(write_media_report(s)).value(),
            R"({"album":"Album","artist":"Ca sĩ","artwork":"https://x/a.jpg","at":5,"canNext":true,"canPrev":false,)"
            R"("duration":200.0,"pip":true,"playing":true,"position":12.5,"rate":1.25,"title":"Bài hát","video":true})");
}

}  // namespace
}  // namespace talvo_browser::core::ipc
