#pragma once
// The one way a setting changes, whoever asks for it (a page's setSetting, a feature, a
// shortcut): the change checked and stored, what the key changes at once in every window, and
// the settings sent to every internal page.

#include <string_view>

#include "core/json/value.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// Replaces one settings key (refusals log their WARN and change nothing), applies the change
// to every window and content view, and sends the settings to every internal page.
void set_setting(AppState& app, std::string_view key, core::json::Value value);

}  // namespace talvo_browser::win::app
