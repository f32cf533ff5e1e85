/*
 * Loads the settings record from disk and saves it back, leaving file handling to the paths store.
 * Loading parses, applies the one-time floating chrome switch and sanitizes last, so callers
 * receive values inside their limits.
 */
#include "core/settings/store.h"

#include "core/log/log.h"
#include "core/paths/paths.h"
#include "core/paths/store.h"
#include "core/settings/reader.h"
#include "core/settings/sanitize.h"
#include "core/settings/writer.h"

namespace talvo_browser::core::settings {

namespace fs = std::filesystem;

fs::path settings_path(const fs::path& data_dir) { return data_dir / paths::kSettingsFile; }

Settings load(const fs::path& data_dir) { return load_from(settings_path(data_dir)); }

Settings load_from(const fs::path& path) {
  Settings settings = paths::load_json(path, parse_settings, Settings::defaults());
  // Floating chrome was switched on once for everyone when it came in.
  if (!settings.float_migrated) {
    settings.float_chrome = true;
    // Setting the flag makes the switch happen once: after a save, a later choice to turn floating
    // chrome off survives the next load.
    settings.float_migrated = true;
  }
  sanitize(settings);
  return settings;
}

bool save(const fs::path& data_dir, const Settings& settings) { return save_to(settings, settings_path(data_dir)); }

bool save_to(const Settings& settings, const fs::path& path) {
  // write_settings is passed as the callback that produces the text.
  auto saved = paths::save_json(path, settings, write_settings);
  if (!saved) {
    log::error("talvo_browser::core::settings", "lưu settings thất bại: {}", saved.error().chain_form());
    return false;
  }
  return true;
}

}  // namespace talvo_browser::core::settings
