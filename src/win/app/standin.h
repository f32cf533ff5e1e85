#pragma once
// The application core's operations that later work builds in full. Each keeps the name and
// the arguments of the real one and does the least that the first window needs.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/event_loop.h"
#include "platform/platform.h"
#include "win/app/events.h"
#include "win/app/state.h"

namespace talvo_browser::win::app {

// Each window whose wake-up time has come sleeps another 500 ms.
void tick(AppState& app);
// Writes run-state.json as a clean exit, logs "Talvo thoát" and ends the loop with 0.
void quit(AppState& app, platform::LoopControl& control);

}  // namespace talvo_browser::win::app
