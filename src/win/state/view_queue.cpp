/*
 * Chooses which waiting tab gets its view next, by distance from the active tab, and counts the
 * views built against a share per turn.
 */
#include "win/state/view_queue.h"

#include <vector>

namespace talvo_browser::win::app {

std::optional<std::uint64_t> ViewQueue::take_next(const core::tabs::TabList& tabs) {
  if (waiting_.empty()) return std::nullopt;
  const std::vector<core::tabs::Tab>& strip = tabs.tabs();
  const std::size_t n = strip.size();
  std::size_t from = 0;
  if (const auto& active = tabs.active()) from = tabs.index_of(*active).value_or(0);
  // Outward from the active tab: right, then left, one step further each time.
  for (std::size_t step = 0; step <= n; ++step) {
    // With the active tab at index 2 of 5, the order tried is 2, 3, 1, 4, 0.
    for (const bool right : {true, false}) {
      if (step == 0 && !right) continue;
      if (!right && step > from) continue;
      const std::size_t at = right ? from + step : from - step;
      if (at >= n) continue;
      const std::uint64_t id = strip[at].id;
      if (waiting_.erase(id) > 0) return id;
    }
  }
  // Every position of the strip has been tried, so the ids left belong to no tab in it.
  waiting_.clear();
  return std::nullopt;
}

bool ViewQueue::take_share(core::Instant now, std::size_t per_turn, core::Monotonic::duration turn) {
  // A turn starts with the first request after the last one ran out, not on a fixed grid.
  if (now - turn_started_ >= turn) {
    turn_started_ = now;
    built_ = 0;
  }
  if (built_ >= per_turn) return false;
  ++built_;
  return true;
}

core::Instant ViewQueue::share_at(core::Instant now, std::size_t per_turn, core::Monotonic::duration turn) const {
  if (now - turn_started_ >= turn || built_ < per_turn) return now;
  return turn_started_ + turn;
}

}  // namespace talvo_browser::win::app
