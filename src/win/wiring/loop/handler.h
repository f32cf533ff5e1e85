#pragma once
// The main event handler: routes each event to the window it concerns, hands it on, then
// carries out the work queued while it was handled (closing, new windows, the mini player,
// sign-in windows, the quit) and tells the loop how long to sleep.

#include "platform/event_loop.h"
#include "platform/platform.h"
#include "win/state/events.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// One event, consumed. The loop control is written only at the end: wait until the earliest
// wake-up time of any window, or the quit's exit.
void handle_event(AppState& app, platform::Event<AppEvent> event, platform::Platform& target,
                  platform::LoopControl& control);

// Moves the floating-chrome window to the main window's client origin, size and z-order kept.
void move_float_chrome(AppState& app);

}  // namespace talvo_browser::win::app
