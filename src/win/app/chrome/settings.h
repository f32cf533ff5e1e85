#pragma once
// The one way a setting changes, whoever asks for it (a page's setSetting, a feature, a
// shortcut): the change checked and stored, what the key changes at once in every window, and
// the settings sent to every internal page.

#include <span>
#include <string_view>

#include "core/json/value.h"
#include "core/settings/settings.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// What a changed key does at once beyond its stored value, given the settings before the
// change. Keys no list names take effect where they are next read.
struct SettingEffect {
  std::string_view key;
  void (*apply)(AppState& app, const core::settings::Settings& before);
};
// The effects on features above app/, listed by the wiring (wiring/start/setting_effects.cpp),
// run after app/'s own for the same key.
std::span<const SettingEffect> feature_setting_effects();

// Replaces one settings key (refusals log their WARN and change nothing), applies the change
// to every window and content view, and sends the settings to every internal page.
void set_setting(AppState& app, std::string_view key, core::json::Value value);

}  // namespace talvo_browser::win::app
