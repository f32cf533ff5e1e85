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

// The data directory joined with "settings.json", worked out afresh at each call.
std::filesystem::path settings_path();

// The record from settings.json, migrated and sanitized.
Settings load();
Settings load_from(const std::filesystem::path& path);

// True when settings.json now holds the record. False when the save failed (logged as an
// ERROR, settings.json as it was) or when settings.json is encrypted and this run has no
// key to write it with (kept, so that its content is not lost): the caller keeps the
// settings marked as changed, so that a later save tries again.
[[nodiscard]] bool save(const Settings& settings);
[[nodiscard]] bool save_to(const Settings& settings, const std::filesystem::path& path);

}  // namespace talvo_browser::core::settings
