#pragma once
// The theme and the glass of every window.

#include <cstdint>
#include <string_view>

#include "core/settings/settings.h"
#include "platform/window_effects.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// The backdrop the `glass` setting gives on this system: "auto" and "mica" need Windows 11,
// before it they give Blur.
core::settings::GlassEffect glass_choice(core::settings::GlassEffect setting, bool windows11);
// "Auto", "Acrylic", "Mica", "Blur", "None".
std::string_view glass_name(core::settings::GlassEffect effect);

// The tints of the backdrop and of the secondary windows, dark or light.
platform::Rgba glass_tint(bool dark);
platform::Rgba popup_tint(bool dark);
platform::Rgba float_chrome_tint(bool dark);

// The script that tells a chrome or internal page its colour scheme (the engine cannot
// change a view's preferred scheme once it runs).
std::string scheme_script(bool dark);
// The same for every document a tab's view makes from now on, before its first paint, acting
// only on the program's own pages (the view shows web pages too).
std::string new_page_scheme_script(bool dark);
// The look of the current window's pages: dark or light.
bool dark_now(const AppState& app);

void apply_theme(AppState& app);
void apply_glass(AppState& app);

}  // namespace talvo_browser::win::app
