/*
 * Finds the limit covering the address and measures today's recorded use against it; without a
 * limit the usage record is not consulted at all.
 */
#include "win/limits/limit_report.h"

#include "win/limits/limits.h"
#include "win/limits/usage.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {

std::optional<limits::UsageToday> limit_status_for_url(const AppState& app, std::string_view url) {
  std::optional<core::settings::TimeLimit> limit = limits::limit_for_page(app, url);
  if (!limit) return std::nullopt;
  return app.usage.usage.used_today(limits::today(app), *limit);
}

}  // namespace talvo_browser::win::app
