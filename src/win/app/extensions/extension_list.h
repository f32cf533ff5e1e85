#pragma once
// The extension list of the settings page ("extensions" message, key "items").

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "core/extensions/extension.h"
#include "core/json/value.h"
#include "win/state/records.h"

namespace talvo_browser::win::app {

// One object per extension, in the profile's order; "icon" is the icon path on the page's
// origin (under `profile_key`, the same key the message carries as "profile") and "error"
// the folder's load error, each null when there is none.
core::json::Value extension_list_json(std::span<const core::extensions::Extension> extensions,
                                      std::string_view profile_key, const ExtensionLoadErrors& load_errors);

}  // namespace talvo_browser::win::app
