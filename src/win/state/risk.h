#pragma once
// The risk marker of run-state.json, set by the running program around operations known to
// bring the engine down, so that the next start can tell what the crash was doing. It works
// on the state alone, so any feature may set it.

#include <cstdint>
#include <string_view>

#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// Marks a risky operation in run-state.json for `ms` milliseconds.
void set_risk(AppState& app, std::string_view word, std::uint16_t ms);

}  // namespace talvo_browser::win::app
