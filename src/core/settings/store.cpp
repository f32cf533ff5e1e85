#include "core/settings/store.h"

#include <optional>

#include "core/files.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/settings/reader.h"
#include "core/settings/sanitize.h"
#include "core/settings/writer.h"
#include "core/vault.h"

namespace talvo_browser::core::settings {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLoadTarget = "talvo_browser::core::paths";
constexpr std::string_view kSaveTarget = "talvo_browser::core::settings";

fs::path with_extension(fs::path path, const char* extension) { return path.replace_extension(extension); }

// A rename that fails leaves the file where it was; the load goes on the same way.
void set_aside(const fs::path& path) { (void)files::move_aside(path, with_extension(path, "bad")); }

std::optional<Settings> read_file(const fs::path& path) {
  auto bytes = files::read_all(path);
  auto plain = bytes ? vault::decrypt(*bytes) : std::unexpected(std::move(bytes).error());
  if (!plain) {
    ErrorKind kind = plain.error().kind();
    if (kind == ErrorKind::NotFound || kind == ErrorKind::PermissionDenied) return std::nullopt;
    log::warn(kLoadTarget, "không giải mã được {}: {}", path.string(), plain.error().chain_form());
    set_aside(path);
    return std::nullopt;
  }
  auto record = parse_settings(*plain);
  if (!record) {
    log::warn(kLoadTarget, "không đọc được {}: {}", path.string(), record.error().text());
    set_aside(path);
    return std::nullopt;
  }
  return std::move(*record);
}

// Writes the record; false when an encrypted file had to be kept.
Result<bool> write_file(const Settings& settings, const fs::path& path) {
  if (path.has_parent_path()) {
    if (auto made = files::create_dirs(path.parent_path()); !made) return std::unexpected(made.error());
  }
  auto text = serialize_settings(settings);
  if (!text) return std::unexpected(Error(text.error()));
  if (vault::must_keep_encrypted(path)) return false;
  fs::path tmp = with_extension(path, "tmp");
  if (auto written = files::write_all(tmp, vault::encrypt(*text)); !written) return std::unexpected(written.error());
  if (auto moved = files::replace(tmp, path); !moved) return std::unexpected(moved.error());
  return true;
}

}  // namespace

fs::path settings_path() { return paths::data_dir() / paths::kSettingsFile; }

Settings load() { return load_from(settings_path()); }

Settings load_from(const fs::path& path) {
  Settings settings = read_file(path).value_or(Settings::defaults());
  // Floating chrome was switched on once for everyone when it came in.
  if (!settings.float_migrated) {
    settings.float_chrome = true;
    settings.float_migrated = true;
  }
  sanitize(settings);
  return settings;
}

bool save(const Settings& settings) { return save_to(settings, settings_path()); }

bool save_to(const Settings& settings, const fs::path& path) {
  auto written = write_file(settings, path);
  if (!written) {
    log::error(kSaveTarget, "lưu settings thất bại: {}", written.error().chain_form());
    return false;
  }
  return *written;
}

}  // namespace talvo_browser::core::settings
