#pragma once
// The theme and the glass of every window.

#include "win/app/state.h"

namespace talvo_browser::win::app {

void apply_theme(AppState& app);
void apply_glass(AppState& app);

}  // namespace talvo_browser::win::app
