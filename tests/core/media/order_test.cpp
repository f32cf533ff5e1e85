/*
 * Checks how a recency list, oldest first, and a map of sessions become one order: playing
 * sessions come before paused ones, and within each group the most recently added id leads. The
 * same table drives ordered_sessions and top_session, because the top session must be the front of
 * the ordered list, or nullopt when that list is empty.
 */
#include "core/media/order.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvo_browser::core::media {
namespace {

Sessions playing(std::initializer_list<std::pair<std::uint64_t, bool>> flags) {
  Sessions sessions;
  // Indexing creates the entry, so a paused session still exists and differs from an id with no
  // session at all.
  for (auto [id, on] : flags) sessions[id].playing = on;
  return sessions;
}

TEST(MediaOrder, PlayingFirstThenNewestFirst) {
  const struct {
    const char* name;
    // The last place of a repeated id counts: 1, 2, 1 puts 1 ahead of 2.
    std::vector<std::uint64_t> recency;  // oldest first
    Sessions sessions;
    std::vector<std::uint64_t> order;
  } cases[] = {
      {"no session", {}, {}, {}},
      {"one paused session", {4}, playing({{4, false}}), {4}},
      {"B started after A", {1, 2}, playing({{1, true}, {2, true}}), {2, 1}},
      {"A paused keeps its place behind B", {1, 2}, playing({{1, false}, {2, true}}), {2, 1}},
      {"A resumed moved to the end", {2, 1}, playing({{1, true}, {2, true}}), {1, 2}},
      {"a newer paused session after a playing one", {1, 2}, playing({{1, true}, {2, false}}), {1, 2}},
      {"ids without a session are left out", {9, 1, 8, 2}, playing({{1, false}, {2, false}}), {2, 1}},
      {"groups keep newest first", {1, 2, 3, 4, 5, 6},
       playing({{1, true}, {2, false}, {3, true}, {4, false}, {5, true}, {6, false}}), {5, 3, 1, 6, 4, 2}},
      {"a repeated id counts once", {1, 2, 1}, playing({{1, false}, {2, false}}), {1, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ordered_sessions(c.recency, c.sessions), c.order) << c.name;
    std::optional<std::uint64_t> top = c.order.empty() ? std::nullopt : std::optional(c.order.front());
    EXPECT_EQ(top_session(c.recency, c.sessions), top) << c.name;
  }
}

}  // namespace
}  // namespace talvo_browser::core::media
