#pragma once
// The main event handler: routes each event to the window it concerns and hands it on.

#include "platform/event_loop.h"
#include "platform/platform.h"
#include "win/app/events.h"
#include "win/app/state.h"

namespace talvo_browser::win::app {

// One event, consumed. At the end of a batch the loop is told to sleep until the earliest
// wake-up time of any window.
void handle_event(AppState& app, platform::Event<AppEvent> event, platform::Platform& target,
                  platform::LoopControl& control);

}  // namespace talvo_browser::win::app
