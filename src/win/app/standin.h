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

// A further window: its tab goes into the current window; a saved window is kept for the
// session save to write back.
void open_window(AppState& app, platform::Platform& target, WindowRequest request);
void open_mini_player(AppState& app, platform::Platform& target);
// Sign-in windows are not offered yet: the request is refused.
void open_sign_in_window(AppState& app, platform::Platform& target, SignInRequest request);


}  // namespace talvo_browser::win::app
