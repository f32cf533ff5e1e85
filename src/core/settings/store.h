#pragma once
// settings.json between runs: read once at start-up into the record the application owns,
// written back whole whenever the application saves.
//
// Loading never fails: a missing or refused file gives the defaults silently; a file that
// cannot be decrypted or read is logged and set aside as settings.bad (numbered when an
// older one is there). Saving writes settings.tmp and renames it over settings.json.

#include <filesystem>

#include "core/settings/settings.h"

namespace talvo_browser::core::settings {

// The data directory joined with "settings.json".
std::filesystem::path settings_path(const std::filesystem::path& data_dir);

// The record from the data directory's settings.json, migrated and sanitized.
Settings load(const std::filesystem::path& data_dir);
Settings load_from(const std::filesystem::path& path);

// False when the save failed (logged as an ERROR; settings.json stays as it was): the
// caller then keeps the settings marked as changed, so that a later save tries again.
// (An encrypted settings.json is never saved over while this run has no key: its content
// would be lost. The store skips that save, says so in the log once, and reports success.)
[[nodiscard]] bool save(const std::filesystem::path& data_dir, const Settings& settings);
[[nodiscard]] bool save_to(const Settings& settings, const std::filesystem::path& path);

}  // namespace talvo_browser::core::settings
