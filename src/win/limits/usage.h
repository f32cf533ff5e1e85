#pragma once
// Site time limits as the settings page lists them: today's figures of each limit, and the
// suggested sites.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "core/settings/settings.h"

namespace talvo_browser::win::limits {

enum class LimitStatus : std::uint8_t { Within, Warning, Over, Skipped };

// "within", "warning", "over", "skipped" (wherever a status is sent).
core::json::Value limit_state_json(LimitStatus status);

struct UsageToday {
  std::uint64_t used = 0;     // seconds
  std::uint64_t allowed = 0;  // seconds: minutes * 60 plus the extra time granted today
  std::uint32_t minutes = 0;
  LimitStatus status = LimitStatus::Within;
  friend bool operator==(const UsageToday&, const UsageToday&) = default;
};

// The seconds each site was used, by day, and what the user granted for the current day.
struct Usage {
  std::string day;                                                  // the current day, "YYYY-MM-DD"
  std::map<std::string, std::map<std::string, std::uint64_t>> seconds;  // day -> host -> seconds
  std::map<std::string, std::uint64_t> extra;                       // host -> extra seconds, current day
  std::set<std::string> skipped;                                    // hosts without a limit, current day

  // The limit's figures for `today`: Skipped when the host is skipped today, else Over
  // once used reaches allowed, else Warning when what is left is at most 60 seconds plus
  // the smaller of allowed / 10 and 240, else Within. Extra time and skips count only while
  // the current day is today. Computed in 64 bits.
  UsageToday used_today(std::string_view today, const core::settings::TimeLimit& limit) const;
};

// {allowed, host, minutes, state, used}, one per limit in setting order.
core::json::Value usage_rows_json(std::span<const core::settings::TimeLimit> limits, std::string_view today,
                                  const Usage& usage);

struct LimitPreset {
  std::string_view host;
  std::string_view name;
};

inline constexpr std::array<LimitPreset, 10> kLimitPresets = {{
    {"facebook.com", "Facebook"},
    {"youtube.com", "YouTube"},
    {"tiktok.com", "TikTok"},
    {"instagram.com", "Instagram"},
    {"x.com", "X (Twitter)"},
    {"threads.net", "Threads"},
    {"reddit.com", "Reddit"},
    {"netflix.com", "Netflix"},
    {"twitch.tv", "Twitch"},
    {"zalo.me", "Zalo"},
}};

// {host, name}
core::json::Value limit_presets_json(std::span<const LimitPreset> rows);

}  // namespace talvo_browser::win::limits
