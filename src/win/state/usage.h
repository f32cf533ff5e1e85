#pragma once
// The usage record of the daily site time limits (usage.json), as the state holds it. Its
// operations are defined in limits/usage.cpp; the status of a page is judged in limits/usage.h.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace talvo_browser::win::limits
