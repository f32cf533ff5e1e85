#pragma once
// What the media store keeps: the sources that play or played, and the last state of each.

#include <cstdint>
#include <map>
#include <vector>

#include "core/ipc/media_report.h"

namespace talvo_browser::win::media {

struct MediaStore {
  std::vector<std::uint64_t> ids;                             // tab or side-panel web view ids
  std::map<std::uint64_t, core::ipc::MediaSession> sessions;  // by source id
};

}  // namespace talvo_browser::win::media
