#pragma once
// The one way the program ends: a question when downloads still run, every state file
// written, the web views and windows closed, and a new instance started for a restart.

#include <cstddef>
#include <string>

#include "platform/event_loop.h"

namespace talvo_browser::win::app {

struct AppState;

// Runs when the quit mark is set at the end of an event. The user may choose to stay: the
// marks are cleared and the control is left alone. Otherwise the loop is told to end with 0;
// once quitting, a further call ends it at once.
void quit(AppState& app, platform::LoopControl& control);

// The question asked when `running` downloads would stop, for a quit or a restart.
std::string quit_question(std::size_t running, bool restart);

}  // namespace talvo_browser::win::app
