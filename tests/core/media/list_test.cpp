/*
 * Checks the list of media sources that feeds the player controls. Reports for a source key go
 * through record, which cleans them, decides whether anything really changed, and keeps entries in
 * the order in which they last began to play. From that order ordered() puts playing sources
 * first, newest first, then paused ones, and current() is the first of these. The tests pass the
 * time in themselves, in milliseconds, so results do not depend on a real clock.
 */
#include "core/media/list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace talvo_browser::core::media {
namespace {

using ipc::MediaReport;

constexpr std::uint64_t kT0 = 1'700'000'000'000;

MediaReport playing(double position = 0, std::string title = "Bài hát") {
  MediaReport r;
  r.playing = true;
  r.title = std::move(title);
  r.position = position;
  r.duration = 200;
  return r;
}

MediaReport paused(double position = 0) {
  MediaReport r = playing(position);
  r.playing = false;
  return r;
}

// The list after the reports, in order, one second apart.
MediaList after(std::initializer_list<std::pair<std::uint64_t, MediaReport>> reports) {
  // One second between reports gives each its own time, so oldest and newest are never in doubt.
  MediaList list;
  std::uint64_t now = kT0;
  for (const auto& [key, report] : reports) {
    list.record(key, report, now);
    now += 1000;
  }
  return list;
}

// In the seventh-source row, 2 and 4 are paused when 7 arrives. Source 2 is the older of them and
// is dropped, though 1 has been in the list longer but is playing. The display order is then 7, 6,
// 5, 3, 1, with the paused 4 last.
TEST(MediaList, EntryOrderAndEviction) {
  const struct {
    const char* name;
    MediaList list;
    std::vector<std::uint64_t> order;
    std::vector<std::uint64_t> shown;  // the display order; its first is current
  } cases[] = {
      {"a first paused report adds nothing", after({{1, paused()}}), {}, {}},
      {"then playing adds it", after({{1, paused()}, {1, playing()}}), {1}, {1}},
      {"a seventh source evicts the oldest paused one",
       after({{1, playing()}, {2, playing()}, {3, playing()}, {4, playing()}, {5, playing()}, {6, playing()},
              {2, paused(1)}, {4, paused(3)}, {7, playing()}}),
       {1, 3, 4, 5, 6, 7},
       {7, 6, 5, 3, 1, 4}},
      {"with six playing, the oldest of them",
       after({{1, playing()}, {2, playing()}, {3, playing()}, {4, playing()}, {5, playing()}, {6, playing()},
              {7, playing()}}),
       {2, 3, 4, 5, 6, 7},
       {7, 6, 5, 4, 3, 2}},
      {"the one that started last is current", after({{1, playing()}, {2, playing()}}), {1, 2}, {2, 1}},
      {"when it pauses the other one is", after({{1, playing()}, {2, playing()}, {2, paused(1)}}), {1, 2}, {1, 2}},
      {"resuming moves it to the end", after({{1, playing()}, {2, playing()}, {1, paused(1)}, {1, playing(1)}}),
       {2, 1},
       {1, 2}},
      {"a title change of a playing source keeps its place",
       after({{1, playing()}, {2, playing()}, {1, playing(1, "Bài khác")}}),
       {1, 2},
       {2, 1}},
      {"none removes", [] {
         MediaList l = after({{1, playing()}, {2, playing()}});
         MediaReport none;
         none.none = true;
         // Removing the source reports a change the first time and none the second, since it is
         // already gone. The checks use EXPECT because ASSERT cannot be used in a lambda that
         // returns a value.
         EXPECT_TRUE(l.record(1, none, kT0 + 5000));
         EXPECT_FALSE(l.record(1, none, kT0 + 6000));
         return l;
       }(),
       {2},
       {2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.list.order, c.order) << c.name;
    EXPECT_EQ(c.list.ordered(), c.shown) << c.name;
    // An empty list has no current source, which must be nullopt and not a key.
    EXPECT_EQ(c.list.current(), c.shown.empty() ? std::nullopt : std::optional(c.shown.front())) << c.name;
    EXPECT_EQ(c.list.entries.size(), c.order.size()) << c.name;
  }
}

TEST(MediaList, AReportNearWhereTheClockSaysChangesNothing) {
  MediaList list;
  ASSERT_TRUE(list.record(1, playing(10), kT0));
  // 4 s later at rate 1 the page should be at 14.
  const struct {
    // The allowed drift is below 1.5 s: 15.4 is 1.4 away from 14 and is ignored, 15.5 is exactly
    // 1.5 away and is taken over, and the same holds on the lower side.
    double position;
    bool changed;
  } cases[] = {{15.4, false}, {12.6, false}, {15.5, true}, {12.5, true}};
  for (const auto& c : cases) {
    // Each case starts from a copy, so an accepted report does not move the starting point of the
    // next.
    MediaList copy = list;
    EXPECT_EQ(copy.record(1, playing(c.position), kT0 + 4000), c.changed) << c.position;
    // An ignored report leaves time and position untouched, so later reports are still measured
    // from the original pair and small drifts do not add up.
    EXPECT_EQ(copy.entries.at(1).at, c.changed ? kT0 + 4000 : kT0) << c.position;
    EXPECT_EQ(copy.entries.at(1).position, c.changed ? c.position : 10) << c.position;
  }
  // Any other field differing replaces the entry even at the same position.
  MediaReport retitled = playing(14, "Khác");
  EXPECT_TRUE(list.record(1, retitled, kT0 + 4000));
  // A clock that stepped back moves nothing: the stored position is the expected one.
  EXPECT_FALSE(list.record(1, playing(14.5, "Khác"), kT0));
}

TEST(MediaList, ReportsAreCleaned) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto rate = [](std::optional<double> v) {
    MediaReport r;
    r.rate = v;
    return clean_report(r, 0).rate;
  };
  // A rate outside the range falls back to 1 and is not pulled to the nearest limit: 20 gives 1,
  // while 16 is still kept.
  for (auto [in, out] : std::vector<std::pair<std::optional<double>, double>>{
           {0.05, 1}, {0.06, 0.06}, {20, 1}, {16, 16}, {nan, 1}, {-2, 1}, {std::nullopt, 1}}) {
    EXPECT_EQ(rate(in), out) << (in ? std::to_string(*in) : "missing");
  }
  auto seconds = [](std::optional<double> v) {
    MediaReport r;
    r.duration = v;
    r.position = v;
    MediaEntry e = clean_report(r, 0);
    EXPECT_EQ(e.position, e.duration);
    return e.duration;
  };
  // Durations behave differently: too large a number is capped at 604800 seconds, which is seven
  // days, but infinity, NaN, negative and missing values become 0.
  for (auto [in, out] : std::vector<std::pair<std::optional<double>, double>>{
           {1e7, 604800}, {604800, 604800}, {12.5, 12.5}, {0, 0}, {-1, 0}, {inf, 0}, {nan, 0}, {std::nullopt, 0}}) {
    EXPECT_EQ(seconds(in), out) << (in ? std::to_string(*in) : "missing");
  }
  auto artwork = [](std::string v) {
    MediaReport r;
    r.artwork = std::move(v);
    return clean_report(r, 0).artwork;
  };
  // Only http and https addresses without spaces, quotes or angle brackets are kept. The prefix
  // has 13 characters, so the two long rows are 1200 and 1201 characters; the second is refused
  // whole, since a shortened address would point elsewhere.
  const std::pair<std::string, std::string> art[] = {
      {"https://i.ytimg.com/vi/x/hq.jpg", "https://i.ytimg.com/vi/x/hq.jpg"},
      {"  http://a.vn/b.png\t", "http://a.vn/b.png"},
      {"data:image/png;base64,AAAA", ""},
      {"javascript:alert(1)", ""},
      {"ftp://a.vn/b.png", ""},
      {"https://a.vn/b c.png", ""},
      {"https://a.vn/\"onerror=\"x", ""},
      {"https://a.vn/'x", ""},
      {"https://a.vn/<b>", ""},
      {"https://a.vn/" + std::string(1200 - 13, 'a'), "https://a.vn/" + std::string(1200 - 13, 'a')},
      {"https://a.vn/" + std::string(1200 - 12, 'a'), ""},
  };
  for (const auto& [in, out] : art) EXPECT_EQ(artwork(in), out) << in;

  MediaReport texts;
  texts.title = "  Bài \n\t hát   hay ";
  texts.artist = std::string(150, 'x');
  // The 60 leading spaces are trimmed before the limit of 100 is applied. The Ả counts as one
  // character despite its several bytes, which leaves room for 99 of the 120 letters.
  texts.album = std::string(60, ' ') + "Ả" + std::string(120, 'y');  // characters, not bytes
  MediaEntry e = clean_report(texts, 42);
  EXPECT_EQ(e.title, "Bài hát hay");
  EXPECT_EQ(e.artist, std::string(100, 'x'));
  EXPECT_EQ(e.album, "Ả" + std::string(99, 'y'));
  EXPECT_EQ(e.at, 42u);
  // Flags that a report does not set come out as false.
  EXPECT_FALSE(e.playing || e.video || e.can_prev || e.can_next || e.pip);
  EXPECT_EQ(clean_report(texts, 0).title, e.title);
  MediaReport longest;
  longest.title = std::string(400, 'z');
  // Titles may have 160 characters, more than the 100 for artist and album.
  EXPECT_EQ(clean_report(longest, 0).title.size(), 160u);
}

}  // namespace
}  // namespace talvo_browser::core::media
