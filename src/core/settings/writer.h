#pragma once
// settings.json as written: every key in declaration order, even when it holds its
// default, in the pretty layout of the state files (two spaces a level, no final line
// break).

#include <string>

#include "core/json/json.h"
#include "core/settings/settings.h"

namespace talvo_browser::core::settings {

// The record as an object, into the text being written.
void write_settings(json::Writer& writer, const Settings& settings);

// The whole text. Fails only for a text that is not valid UTF-8.
json::Result<std::string> serialize_settings(const Settings& settings);

}  // namespace talvo_browser::core::settings
