#include "win/limits/usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.h"

namespace talvo_browser::win::limits {
namespace {

constexpr std::string_view kToday = "2024-05-01";

TEST(UsedToday, StatusBoundaries) {
  struct Case {
    std::uint32_t minutes;
    std::uint64_t used, extra;
    bool skipped;
    UsageToday want;
  };
  const Case cases[] = {
      {30, 1800, 0, false, {1800, 1800, 30, LimitStatus::Over}},
      {30, 1560, 0, false, {1560, 1800, 30, LimitStatus::Warning}},  // 240 seconds left
      {30, 1559, 0, false, {1559, 1800, 30, LimitStatus::Within}},   // 241 seconds left
      {30, 2100, 600, false, {2100, 2400, 30, LimitStatus::Warning}},  // 300 left: 60 + 240
      {30, 99999, 0, true, {99999, 1800, 30, LimitStatus::Skipped}},
      {0, 0, 0, false, {0, 0, 0, LimitStatus::Over}},
      {600, 0, 0, false, {0, 36000, 600, LimitStatus::Within}},
      // minutes * 60 does not wrap in 32 bits, and a huge grant does not wrap the sum.
      {4294967295u, 0, 0, false, {0, 257698037700, 4294967295u, LimitStatus::Within}},
      {1, 0, UINT64_MAX, false, {0, UINT64_MAX, 1, LimitStatus::Within}},
  };
  for (const Case& c : cases) {
    Usage usage{.day = std::string(kToday)};
    usage.seconds[std::string(kToday)]["a.vn"] = c.used;
    if (c.extra) usage.extra["a.vn"] = c.extra;
    if (c.skipped) usage.skipped.insert("a.vn");
    EXPECT_EQ(usage.used_today(kToday, {"a.vn", c.minutes}), c.want) << c.minutes << " " << c.used;
  }
  // Grants and skips of another day do not count; usage is read for the day asked.
  Usage stale{.day = "2024-04-30", .seconds = {{"2024-04-30", {{"a.vn", 5000}}}}, .extra = {{"a.vn", 600}},
              .skipped = {"a.vn"}};
  EXPECT_EQ(stale.used_today(kToday, {"a.vn", 10}), (UsageToday{0, 600, 10, LimitStatus::Within}));
}

TEST(UsageRows, KeysAndOrder) {
  Usage usage{.day = std::string(kToday), .seconds = {{std::string(kToday), {{"b.vn", 3000}}}}};
  const std::vector<core::settings::TimeLimit> limits = {{"b.vn", 45}, {"a.vn", 5}};
  EXPECT_EQ(core::json::to_compact(usage_rows_json(limits, kToday, usage)).value(),
            R"([{"allowed":2700,"host":"b.vn","minutes":45,"state":"over","used":3000},)"
            R"({"allowed":300,"host":"a.vn","minutes":5,"state":"within","used":0}])");
  EXPECT_EQ(usage_rows_json({}, kToday, usage), core::json::Value::array());
  EXPECT_EQ(limit_state_json(LimitStatus::Skipped), "skipped");
  auto presets = limit_presets_json(kLimitPresets);
  ASSERT_EQ(presets.size(), 10u);
  EXPECT_EQ(core::json::to_compact(presets[4]).value(), R"j({"host":"x.com","name":"X (Twitter)"})j");
}

}  // namespace
}  // namespace talvo_browser::win::limits
