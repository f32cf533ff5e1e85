#pragma once
// The settings as a JSON value: what the pages receive, and what a single-setting change
// edits and reads back. The object holds all 83 keys, in byte order of the keys (the order
// of the program's JSON objects), in the same forms as settings.json.

#include <span>

#include "core/json/json.h"
#include "core/settings/settings.h"

namespace talvo_browser::core::settings {

// A new object with every key; unset optional keys are null.
json::Value settings_to_value(const Settings& settings);

// An object (by key) or an array (by position) back into a record; errors have no
// position. Keys left out take the defaults; entries with other names are ignored.
json::Result<Settings> settings_from_value(json::Value value);

// The entries of an object, visited in byte order of their keys.
json::Result<Settings> read_settings_value(json::Value object);

// The first 83 elements, by position; the caller refuses any further one.
json::Result<Settings> read_settings_seq_value(std::span<const json::Value> elements);

}  // namespace talvo_browser::core::settings
