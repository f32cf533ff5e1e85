#pragma once
// The application's one list of what plays, in tabs and side-panel apps alike: at most six
// sources, each known by its media key (a tab id, or a side-panel view id from 2^48 on). A
// page enters the list only while it plays; reports that only confirm where the clock says
// the page already is change nothing, so a page reporting often costs no traffic.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ipc/media_report.h"
#include "core/media/order.h"

namespace talvo_browser::core::media {

using MediaEntry = ipc::MediaSession;

inline constexpr std::size_t kMaxSources = 6;
inline constexpr std::size_t kTitleChars = 160;
inline constexpr std::size_t kArtistChars = 100;  // the album too
inline constexpr std::size_t kArtworkBytes = 1200;
inline constexpr double kMaxSeconds = 604800;  // seven days
inline constexpr double kMinRate = 0.05;        // excluded
inline constexpr double kMaxRate = 16;
inline constexpr double kSamePositionSeconds = 1.5;

// The report as the list would store it, taken at `now` (Unix ms): texts collapsed and cut,
// the artwork kept only as a plain http(s) address, the numbers finite and in range.
MediaEntry clean_report(const ipc::MediaReport& report, std::uint64_t now);

// Where the entry's position is at `now`: moved on by the time since `at` while it plays (a
// clock that stepped back moves nothing).
double position_at(const MediaEntry& entry, std::uint64_t now);

struct MediaList {
  std::vector<std::uint64_t> order;  // the source that started playing last at the end
  Sessions entries;

  // True when the list changed.
  bool record(std::uint64_t key, const ipc::MediaReport& report, std::uint64_t now);
  // True when the key had an entry.
  bool remove(std::uint64_t key);
  // The first source of the display order: playing ones first, newest first.
  std::optional<std::uint64_t> current() const;
  std::vector<std::uint64_t> ordered() const;
  bool contains(std::uint64_t key) const { return entries.contains(key); }
};

}  // namespace talvo_browser::core::media
