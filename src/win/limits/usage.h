#pragma once
// What the settings and privacy pages show of the daily site time limits: the durations, the
// rows of today's use, the preset sites. The usage record and the status of a page are the
// state's (state/usage.h).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "core/settings/settings.h"
#include "win/state/usage.h"

namespace talvo_browser::win::limits {

// "{m} phút", "{h} giờ {r} phút", "{h} giờ".
std::string duration_text(std::uint64_t minutes);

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
