/*
 * Checks how time spent on a site is counted per day and held against its daily limit. Tests build
 * a Usage by hand or through add_seconds, add_extra and skip_today, then read it back as status
 * figures, file text or JSON rows. Counts are keyed by day and host, while extra time and skips
 * belong to the single day named in usage.day. The day is passed in as text, so no clock is
 * needed. The later tests cover finding the limit for a host or URL and wording a duration.
 */
#include "win/limits/usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.h"

namespace talvo_browser::win::limits {
namespace {

constexpr std::string_view kToday = "2024-05-01";

// Used and allowed are seconds; minutes is the bare limit, without extra time.
UsageToday figures(std::uint64_t used, std::uint64_t allowed, std::uint32_t minutes, LimitStatus status) {
  return {used, allowed, minutes, status, "a.vn"};
}

// The Warning cases sit exactly on a margin of 60 seconds plus a tenth of the allowance: 1800
// gives 60 + 180 = 240 seconds left, 2400 gives 300, and 300 gives 90. One second more, as with
// 1559 used of 1800, is still Within. Used equal to allowed is already Over, which is why a limit
// of 0 minutes is Over with nothing used.
TEST(UsedToday, StatusBoundaries) {
  struct Case {
    std::uint32_t minutes;
    std::uint64_t used, extra;
    bool skipped;
    UsageToday want;
  };
  const Case cases[] = {
      {30, 1800, 0, false, figures(1800, 1800, 30, LimitStatus::Over)},
      {30, 1560, 0, false, figures(1560, 1800, 30, LimitStatus::Warning)},  // 240 seconds left
      {30, 1559, 0, false, figures(1559, 1800, 30, LimitStatus::Within)},   // 241 seconds left
      {30, 2100, 600, false, figures(2100, 2400, 30, LimitStatus::Warning)},  // 300 left: 60 + 240
      {5, 210, 0, false, figures(210, 300, 5, LimitStatus::Warning)},       // 90 left: 60 + 30
      {30, 99999, 0, true, figures(99999, 1800, 30, LimitStatus::Skipped)},  // skipped wins over over
      {0, 0, 0, false, figures(0, 0, 0, LimitStatus::Over)},
      {600, 0, 0, false, figures(0, 36000, 600, LimitStatus::Within)},
      // minutes * 60 does not wrap in 32 bits, and a huge grant does not wrap the sum.
      {4294967295u, 0, 0, false, figures(0, 257698037700, 4294967295u, LimitStatus::Within)},
      {1, 0, UINT64_MAX, false, figures(0, UINT64_MAX, 1, LimitStatus::Within)},
  };
  for (const Case& c : cases) {
    // The record's day must equal the day asked about, or the extra time and the skip set below
    // would not count.
    Usage usage{.day = std::string(kToday)};
    usage.seconds[std::string(kToday)]["a.vn"] = c.used;
    if (c.extra) usage.extra["a.vn"] = c.extra;
    if (c.skipped) usage.skipped.push_back("a.vn");
    EXPECT_EQ(usage.used_today(kToday, {"a.vn", c.minutes}), c.want) << c.minutes << " " << c.used;
  }
  // Grants and skips of another day do not count; usage is read for the day asked.
  Usage stale{.seconds = {{"2024-04-30", {{"a.vn", 5000}}}}, .day = "2024-04-30", .extra = {{"a.vn", 600}},
              .skipped = {"a.vn"}};
  EXPECT_EQ(stale.used_today(kToday, {"a.vn", 10}), figures(0, 600, 10, LimitStatus::Within));
}

TEST(UsageStore, DaysRollAndTodaysGrants) {
  Usage usage;
  EXPECT_TRUE(usage.day.empty());
  // Twenty days of use: each new day keeps the 14 earlier ones, then adds its own.
  for (int d = 1; d <= 20; ++d) {
    // Days are compared as text, so the padding matters: 2024-04-9 would sort after 2024-04-10 and
    // the oldest day would not come first.
    const std::string day = "2024-04-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
    usage.add_seconds(day, "a.vn", 10);
  }
  EXPECT_EQ(usage.seconds.size(), 15u);
  EXPECT_EQ(usage.seconds.begin()->first, "2024-04-06");
  EXPECT_EQ(usage.day, "2024-04-20");

  usage.skip_today("2024-04-20", "b.vn");
  usage.skip_today("2024-04-20", "a.vn");
  usage.skip_today("2024-04-20", "b.vn");
  // A repeated skip adds nothing, and the list keeps the order of the first requests.
  EXPECT_EQ(usage.skipped, (std::vector<std::string>{"b.vn", "a.vn"}));
  usage.add_extra("2024-04-20", {"a.vn", 30}, 5);
  // The next day (or the clock going back to an earlier one) forgets the grants, keeps the counts.
  usage.add_seconds("2024-04-19", "a.vn", 1);
  EXPECT_TRUE(usage.skipped.empty());
  EXPECT_TRUE(usage.extra.empty());
  EXPECT_EQ(usage.seconds.at("2024-04-19").at("a.vn"), 11u);

  // Counts saturate.
  usage.add_seconds("2024-04-19", "a.vn", UINT64_MAX);
  EXPECT_EQ(usage.seconds.at("2024-04-19").at("a.vn"), UINT64_MAX);
}

// The new allowance is the larger of the time used and the current allowance, plus the granted
// minutes; the stored extra is what that exceeds the limit by. With 2100 used of 1800, five
// minutes give 2100 + 300 - 1800 = 600, and the 300 seconds left are right on the warning margin
// of 2400. At UINT64_MAX used, the sum stays at the maximum, so allowance equals use and the site
// remains Over.
TEST(UsageStore, ExtraTime) {
  struct Case {
    std::uint64_t used, extra_before, minutes, want_extra;
    LimitStatus want;
  };
  // A 30-minute limit.
  const Case cases[] = {
      {2100, 0, 5, 600, LimitStatus::Warning},    // over: five minutes from now
      {600, 0, 15, 900, LimitStatus::Within},     // within: the allowance grows
      {600, 900, 5, 1200, LimitStatus::Within},   // a second extension adds on
      {0, 0, 1000, 14400, LimitStatus::Within},   // at most 240 minutes at a time
      {UINT64_MAX, 0, 5, UINT64_MAX - 1800, LimitStatus::Over},  // saturates, never wraps
  };
  for (const Case& c : cases) {
    Usage usage{.day = std::string(kToday)};
    usage.seconds[std::string(kToday)]["a.vn"] = c.used;
    if (c.extra_before) usage.extra["a.vn"] = c.extra_before;
    usage.add_extra(kToday, {"a.vn", 30}, c.minutes);
    EXPECT_EQ(usage.extra.at("a.vn"), c.want_extra) << c.used << "+" << c.minutes;
    EXPECT_EQ(usage.used_today(kToday, {"a.vn", 30}).status, c.want) << c.used << "+" << c.minutes;
  }
  // Yesterday's grants are unused today, before anything rolls the record over.
  Usage usage;
  usage.add_extra("2024-04-30", {"a.vn", 30}, 15);
  usage.skip_today("2024-04-30", "a.vn");
  EXPECT_EQ(usage.used_today(kToday, {"a.vn", 30}), figures(0, 1800, 30, LimitStatus::Within));
}

TEST(UsageStore, FileTextRoundTripsAndBadTextLoadsEmpty) {
  Usage usage;
  usage.add_seconds(kToday, "b.vn", 30);
  usage.add_seconds(kToday, "a.vn", 7);
  usage.add_extra(kToday, {"a.vn", 5}, 5);
  usage.skip_today(kToday, "z.vn");
  usage.skip_today(kToday, "b.vn");
  const std::string text = usage.to_text();
  // The exact text is pinned: hosts come out sorted although b.vn was added first, while skipped
  // keeps its order of entry.
  EXPECT_EQ(text,
            "{\n  \"days\": {\n    \"2024-05-01\": {\n      \"a.vn\": 7,\n      \"b.vn\": 30\n    }\n  },\n"
            "  \"today\": \"2024-05-01\",\n  \"extra\": {\n    \"a.vn\": 300\n  },\n"
            "  \"skipped\": [\n    \"z.vn\",\n    \"b.vn\"\n  ]\n}");
  EXPECT_EQ(Usage::parse(text), usage);
  EXPECT_EQ(Usage::load(Usage{}.to_text()), Usage{});

  // Keys are optional and unknown ones skipped; a host skipped twice is listed once.
  auto partial = Usage::parse(R"( {"note": [1, {"x": null}], "skipped": ["a.vn", "a.vn"], "today": "2024-05-01"} )");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->skipped, std::vector<std::string>{"a.vn"});
  EXPECT_TRUE(partial->seconds.empty());

  // One bad value or repeated key rejects the whole text, as do a wrong type and trailing
  // characters. 18446744073709551616 is one above UINT64_MAX. parse reports the failure, load
  // turns it into an empty record.
  const char* bad[] = {
      "",
      "[]",
      R"({"today": "a", "today": "b"})",
      R"({"days": {"2024-05-01": {"a.vn": -1}}})",
      R"({"days": {"2024-05-01": {"a.vn": 1.5}}})",
      R"({"days": {"2024-05-01": {"a.vn": 18446744073709551616}}})",
      R"({"extra": {"a.vn": "5"}})",
      R"({"skipped": "a.vn"})",
      R"({"today": "2024-05-01"} x)",
      R"({"days": {"2024-05-01": {"a.vn": 1, "a.vn": 2}}})",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(Usage::parse(text)) << text;
    EXPECT_EQ(Usage::load(text), Usage{}) << text;
  }
}

TEST(SiteLimits, LookupAndDurations) {
  const std::vector<core::settings::TimeLimit> limits = {{"example.com", 30}, {"m.example.com", 10}, {"b.vn", 5}};
  struct Case {
    std::string_view host;
    std::optional<std::string_view> want;
  };
  // The most specific limit wins whatever the list order: x.m.example.com gets the 10-minute
  // entry, not example.com before it. A match must begin at a label, so notexample.com finds
  // nothing; case, outer spaces and trailing dots are ignored.
  const Case cases[] = {
      {"example.com", "example.com"},  {"WWW.Example.COM", "example.com"}, {"a.example.com", "example.com"},
      {"m.example.com", "m.example.com"}, {"x.m.example.com", "m.example.com"}, {"example.com.", "example.com"},
      {" m.example.com.. ", "m.example.com"}, {"notexample.com", std::nullopt}, {"example.co", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = find_limit(limits, c.host);
    EXPECT_EQ(got ? std::optional<std::string_view>(got->host) : std::nullopt, c.want) << c.host;
  }

  core::settings::Settings settings;
  settings.time_limits = limits;
  EXPECT_EQ(limit_for_url(settings, "https://b.vn./x")->host, "b.vn");
  EXPECT_FALSE(limit_for_url(settings, "file:///b.vn/x"));
  EXPECT_FALSE(limit_for_url(settings, "htt"));
  settings.time_limits_on = false;
  EXPECT_FALSE(limit_for_url(settings, "https://b.vn/"));

  const std::pair<std::uint64_t, std::string_view> durations[] = {
      {0, "0 phút"}, {59, "59 phút"}, {60, "1 giờ"}, {65, "1 giờ 5 phút"}, {120, "2 giờ"}, {725, "12 giờ 5 phút"}};
  for (const auto& [minutes, text] : durations) EXPECT_EQ(duration_text(minutes), text) << minutes;
}

TEST(UsageRows, KeysAndOrder) {
  Usage usage{.seconds = {{std::string(kToday), {{"b.vn", 3000}}}}, .day = std::string(kToday)};
  const std::vector<core::settings::TimeLimit> limits = {{"b.vn", 45}, {"a.vn", 5}};
  // Rows follow the order of the limits, and a host with no recorded time still gets a row with 0
  // used. 45 minutes are 2700 seconds, so 3000 is over.
  EXPECT_EQ(core::json::to_compact(usage_rows_json(limits, kToday, usage)).value(),
            R"([{"allowed":2700,"host":"b.vn","minutes":45,"state":"over","used":3000},)"
            R"({"allowed":300,"host":"a.vn","minutes":5,"state":"within","used":0}])");
  EXPECT_EQ(usage_rows_json({}, kToday, usage), core::json::Value::array());
  EXPECT_EQ(core::json::to_compact(limit_status_json(usage.used_today(kToday, limits[0]))).value(),
            R"({"allowed":2700,"host":"b.vn","limit":45,"state":"over","used":3000})");
  auto presets = limit_presets_json(kLimitPresets);
  ASSERT_EQ(presets.size(), 10u);
  // The j delimiter is needed because the name ends in a parenthesis followed by a quote, which
  // would close a plain raw string.
  EXPECT_EQ(core::json::to_compact(presets[4]).value(), R"j({"host":"x.com","name":"X (Twitter)"})j");
}

}  // namespace
}  // namespace talvo_browser::win::limits
