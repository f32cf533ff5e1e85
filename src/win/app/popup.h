#pragma once
// The popup layer of the current window.

#include "win/app/state.h"

namespace talvo_browser::win::app {

void hide_popup(AppState& app);

}  // namespace talvo_browser::win::app
