#pragma once
// The side panel's apps as the shell and the panel's title bar receive them ("side", key
// "apps").

#include <span>

#include "core/json/value.h"
#include "core/settings/settings.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::side {

// One object per app, in setting order; an app without a live web view is listed as not
// loaded, with its site icon.
core::json::Value side_apps_json(std::span<const core::settings::SideApp> apps, const app::AppState& state);

}  // namespace talvo_browser::win::side
