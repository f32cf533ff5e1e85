/*
 * Turns limits, today's use and the preset sites into the texts and JSON rows shown to the user.
 * It changes no state: the caller passes in the day key and the usage record.
 */
#include "win/limits/usage.h"

#include "win/rows.h"

namespace talvo_browser::win::limits {

using core::json::Value;

// Whole hours drop the minutes part: 45 gives "45 phút", 120 gives "2 giờ" and 135 gives "2 giờ 15
// phút".
std::string duration_text(std::uint64_t minutes) {
  if (minutes < 60) return std::to_string(minutes) + " phút";
  const std::uint64_t h = minutes / 60, r = minutes % 60;
  if (r == 0) return std::to_string(h) + " giờ";
  return std::to_string(h) + " giờ " + std::to_string(r) + " phút";
}

Value usage_rows_json(std::span<const core::settings::TimeLimit> limits, std::string_view today,
                      const Usage& usage) {
  return rows_json(limits, [&](const core::settings::TimeLimit& limit) {
    // Allowed, state and used all come from this one reading, so the figures in a row agree.
    UsageToday figures = usage.used_today(today, limit);
    return Value{{"allowed", figures.allowed},
                 {"host", limit.host},
                 {"minutes", limit.minutes},
                 {"state", limit_state_json(figures.status)},
                 {"used", figures.used}};
  });
}

Value limit_presets_json(std::span<const LimitPreset> rows) {
  return rows_json(rows, [](const LimitPreset& row) { return Value{{"host", row.host}, {"name", row.name}}; });
}

}  // namespace talvo_browser::win::limits
