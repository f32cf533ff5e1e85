/*
 * Walks the recency list backwards, then partitions by playing state; top_session builds the whole
 * order and takes its front.
 */
#include "core/media/order.h"

#include <algorithm>

namespace talvo_browser::core::media {

std::vector<std::uint64_t> ordered_sessions(std::span<const std::uint64_t> recency, const Sessions& sessions) {
  std::vector<std::uint64_t> order;
  order.reserve(recency.size());
  // An id listed twice keeps its newest place: 1, 2, 1 gives 1, 2.
  for (auto it = recency.rbegin(); it != recency.rend(); ++it)
    if (sessions.contains(*it) && std::find(order.begin(), order.end(), *it) == order.end()) order.push_back(*it);
  // at() cannot throw, since the loop admitted only ids that sessions contains.
  std::stable_partition(order.begin(), order.end(), [&](std::uint64_t id) { return sessions.at(id).playing; });
  return order;
}

std::optional<std::uint64_t> top_session(std::span<const std::uint64_t> recency, const Sessions& sessions) {
  std::vector<std::uint64_t> order = ordered_sessions(recency, sessions);
  if (order.empty()) return std::nullopt;
  return order.front();
}

}  // namespace talvo_browser::core::media
