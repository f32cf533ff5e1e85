#pragma once
// The names of the application state for headers that only pass it by reference: including
// this instead of state.h keeps a change to the state from rebuilding every feature.

#include <cstdint>
#include <string_view>

#include "core/clock.h"

namespace talvo_browser::win::app {

// Every part of app/ logs under this one target, whichever folder it lies in.
inline constexpr std::string_view kLogTarget = "talvo_browser::win::app";

using core::Instant;
using WindowId = std::uint32_t;

struct AppState;
struct BrowserWindow;

}  // namespace talvo_browser::win::app
