// What a settings change does at once to features above app/, listed by the wiring, which
// knows them all, so that the one settings change runs them without naming a feature.

#include <array>

#include "win/app/chrome/settings.h"
#include "win/limits/limits.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

void reapply_time_limits(AppState& app, const core::settings::Settings& before) {
  if (before.time_limits_on != app.settings.time_limits_on) limits::apply_settings(app, "");
}

constexpr std::array<SettingEffect, 1> kFeatureEffects = {{
    {"timeLimitsOn", reapply_time_limits},
}};

}  // namespace

std::span<const SettingEffect> feature_setting_effects() { return kFeatureEffects; }

}  // namespace talvo_browser::win::app
