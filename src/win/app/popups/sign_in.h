#pragma once
// Sign-in windows: a provider's sign-in pop-up shown in a window of its own, owned by the
// browser window, with the page the tab's page opened (so the opener link survives).

#include <cstdint>

#include "platform/platform.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {

// The inner size of a sign-in window for the size the page asked for (both sizes non-zero
// to count).
platform::LogicalSize sign_in_size(const SignInRequest& request);

// Top-left corner of a window `outer` big centred over `main`, never above its top.
platform::PhysicalPoint centre_over(platform::PhysicalRect main, platform::PhysicalSize outer);

// Takes over the held pop-up of one request. Whatever happens, the held pop-up is finished:
// shown in the sign-in window, or left to the engine's own window.
void open_sign_in_window(AppState& app, platform::Platform& target, SignInRequest request);

// Closes every sign-in window serving that request (its view first, then its window).
void remove_sign_in_window(AppState& app, std::uint64_t request);

}  // namespace talvo_browser::win::app
