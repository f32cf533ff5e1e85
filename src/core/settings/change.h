#pragma once
// A single-setting change, as the setSetting command makes it: the current settings as
// their JSON value, one key's member replaced, the whole value read back and sanitized.
// Applying the result to the windows and pages is the command handler's own business.

#include <optional>
#include <string_view>

#include "core/json/json.h"
#include "core/settings/settings.h"

namespace talvo_browser::core::settings {

// The log target of the refusals: the command handler that asks for the change.
inline constexpr std::string_view kChangeLogTarget = "talvo_browser::win::commands";

// The settings with `key` set to `value`, sanitized; nothing when the key is "window",
// "lastFilterUpdate" or not a settings key ("setting không hợp lệ: {key}") or the value
// cannot be read ("giá trị setting {key} không hợp lệ: {error}"), each logged as a WARN.
std::optional<Settings> change_setting(const Settings& current, std::string_view key, json::Value value);

}  // namespace talvo_browser::core::settings
