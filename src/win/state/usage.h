#pragma once
// The usage record of the daily site time limits (usage.json), as the state holds it: the
// seconds spent on each limited site per day, with what the user granted for the current day;
// and the status of one site on one day computed from it, which the shell state and the
// limits' veil both judge.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/settings/settings.h"

namespace talvo_browser::win::limits {

enum class LimitStatus : std::uint8_t { Within, Warning, Over, Skipped };

// One limited site on one day.
struct UsageToday {
  std::uint64_t used = 0;     // seconds
  std::uint64_t allowed = 0;  // seconds: minutes * 60 plus the extra time granted today
  std::uint32_t minutes = 0;
  LimitStatus status = LimitStatus::Within;
  std::string host;  // the limit's host, never the page's own
  friend bool operator==(const UsageToday&, const UsageToday&) = default;
};

// The seconds each site was used, by day, and what the user granted for the current day.
// Every operation takes the date key of the current local day and first moves the record to
// it. Counts saturate rather than wrap.
struct Usage {
  // day -> host -> seconds; after a change of day at most 14 earlier days are kept.
  std::map<std::string, std::map<std::string, std::uint64_t>> seconds;
  std::string day;                              // the current day, "YYYY-MM-DD"; empty when new
  std::map<std::string, std::uint64_t> extra;   // host -> extra seconds, current day
  std::vector<std::string> skipped;             // hosts without a limit today, in skipping order

  // The text of usage.json: one object whose keys are each optional, unknown keys skipped.
  // None for a repeated key, a count that is not an unsigned 64-bit integer, a host listed
  // twice under one object, or anything after the object.
  static std::optional<Usage> parse(std::string_view text);
  // As parse, with the empty record for text it refuses.
  static Usage load(std::string_view text);
  // Pretty JSON with the keys days, today, extra, skipped in that order.
  std::string to_text() const;

  void roll_day(std::string_view today);
  void add_seconds(std::string_view today, std::string_view host, std::uint64_t seconds);
  void skip_today(std::string_view today, std::string_view host);
  // The site gets `minutes` (at most 240) more: counted from its allowance while it has time
  // left, from the time already used once it is over.
  void add_extra(std::string_view today, const core::settings::TimeLimit& limit, std::uint64_t minutes);

  // The limit's figures on `today`: Skipped when the host is skipped today, else Over
  // once used reaches allowed, else Warning when what is left is at most 60 seconds plus
  // the smaller of allowed / 10 and 240, else Within. Extra time and skips count only while
  // the current day is today.
  UsageToday used_today(std::string_view today, const core::settings::TimeLimit& limit) const;

  friend bool operator==(const Usage&, const Usage&) = default;
};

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

}  // namespace talvo_browser::win::limits
