#include "win/limits/usage.h"

#include <algorithm>
#include <limits>

#include "win/rows.h"

namespace talvo_browser::win::limits {

using core::json::Value;

Value limit_state_json(LimitStatus status) {
  switch (status) {
    case LimitStatus::Within: return "within";
    case LimitStatus::Warning: return "warning";
    case LimitStatus::Over: return "over";
    case LimitStatus::Skipped: return "skipped";
  }
  return "within";
}

UsageToday Usage::used_today(std::string_view today, const core::settings::TimeLimit& limit) const {
  UsageToday out;
  out.minutes = limit.minutes;
  if (auto d = seconds.find(std::string(today)); d != seconds.end()) {
    if (auto h = d->second.find(limit.host); h != d->second.end()) out.used = h->second;
  }
  const bool current = day == today;
  std::uint64_t granted = 0;
  if (current) {
    if (auto e = extra.find(limit.host); e != extra.end()) granted = e->second;
  }
  // minutes * 60 fits easily in 64 bits; the extra time is held so the sum cannot wrap.
  const std::uint64_t base = std::uint64_t{limit.minutes} * 60;
  out.allowed = base + std::min(granted, std::numeric_limits<std::uint64_t>::max() - base);
  if (current && skipped.contains(limit.host)) {
    out.status = LimitStatus::Skipped;
  } else if (out.used >= out.allowed) {
    out.status = LimitStatus::Over;
  } else if (out.allowed - out.used <= 60 + std::min<std::uint64_t>(out.allowed / 10, 240)) {
    out.status = LimitStatus::Warning;
  }
  return out;
}

Value usage_rows_json(std::span<const core::settings::TimeLimit> limits, std::string_view today,
                      const Usage& usage) {
  return rows_json(limits, [&](const core::settings::TimeLimit& limit) {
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
