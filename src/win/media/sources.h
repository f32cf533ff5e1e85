#pragma once
// The media sources of the mini player and the now-playing card ("media", key "sources").

#include <cstdint>
#include <span>

#include "core/json/value.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::media {

// One object per source id, in the given order: the source's session with its id, kind
// ("tab" or "side"), name, host, favicon and muted flag. An id whose session, tab or web
// view is gone is left out.
core::json::Value media_sources_json(std::span<const std::uint64_t> ids, const app::AppState& state);

}  // namespace talvo_browser::win::media
