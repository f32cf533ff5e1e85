#pragma once
// The order in which the mini player and the shell list what plays: playing sessions first,
// and within each group the session that most recently started playing first. Computed
// afresh whenever the media state is built; nothing of it is kept.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/ipc/media_report.h"

namespace talvo_browser::core::media {

using Sessions = std::map<std::uint64_t, ipc::MediaSession>;

// Every id of the recency list (oldest first) that has a session, newest first, then
// playing sessions moved before paused ones with their order kept.
std::vector<std::uint64_t> ordered_sessions(std::span<const std::uint64_t> recency, const Sessions& sessions);

// The first of ordered_sessions, none when there is no session.
std::optional<std::uint64_t> top_session(std::span<const std::uint64_t> recency, const Sessions& sessions);

}  // namespace talvo_browser::core::media
