#pragma once
// The usage record of the daily site time limits (usage.json): the seconds spent on each
// limited site per day, with what the user granted for the current day; and the status of one
// site on one day computed from it.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/settings/settings.h"
#include "win/state/usage.h"

namespace talvo_browser::win::limits {

// "within", "warning", "over", "skipped" (wherever a status is sent).
core::json::Value limit_state_json(LimitStatus status);
// "Within", "Warning", "Over", "Skipped", as the log writes it.
std::string_view limit_state_name(LimitStatus status);

// {allowed, host, limit, state, used}
core::json::Value limit_status_json(const UsageToday& status);

// The entry a host falls under: the host trimmed, lowered, without trailing dots or "www.",
// equal to an entry's host or a subdomain of it; the longest matching entry wins.
std::optional<core::settings::TimeLimit> find_limit(std::span<const core::settings::TimeLimit> limits,
                                                    std::string_view host);
// The entry of a page address: none with limits off or none set, or for an address that is
// not http(s) or has no host.
std::optional<core::settings::TimeLimit> limit_for_url(const core::settings::Settings& settings,
                                                       std::string_view url);

// The shell's limit chip of a page: its site's status on `today` with "left" (seconds, 0 once
// used up), or null when no limit applies.
core::json::Value page_limit_json(const core::settings::Settings& settings, const Usage& usage,
                                  std::string_view today, std::string_view url);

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
