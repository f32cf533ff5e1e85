// settings-read, settings-value, settings-load, settings-save: settings.json text through
// the settings readers, loader and writer.

#include <filesystem>

#include "core/files.h"
#include "core/json/json.h"
#include "core/settings/reader.h"
#include "core/settings/store.h"
#include "core/settings/value.h"
#include "data_dir.h"
#include "probe.h"

namespace talvo_browser::probe {
namespace {

namespace settings = core::settings;

Outcome as_value(const core::json::Result<settings::Settings>& record) {
  if (!record) return refused(record.error().text());
  auto text = core::json::to_compact(settings::settings_to_value(*record));
  if (!text) return refused(text.error().text());
  return {*text};
}

Outcome read(const std::string& input, const std::vector<std::string>&) {
  return as_value(settings::parse_settings(input));
}

Outcome value(const std::string& input, const std::vector<std::string>&) {
  auto parsed = core::json::parse(input);
  if (!parsed) return refused(parsed.error().text());
  return as_value(settings::settings_from_value(std::move(*parsed)));
}

// settings.json holding the input, in the domains' data folder. The loader reads it as it
// reads the real file (without a data key: the text is plain).
Outcome with_input_file(const std::string& input, Outcome (*use)(const std::filesystem::path&)) {
  DataDir dir;
  if (dir.path().empty()) return refused(dir.error());
  std::filesystem::path file = dir.path() / "settings.json";
  if (auto written = core::files::write_all(file, input); !written) return refused(written.error().chain_form());
  return use(file);
}

Outcome load(const std::string& input, const std::vector<std::string>&) {
  return with_input_file(input, [](const std::filesystem::path& file) { return as_value(settings::load_from(file)); });
}

Outcome save(const std::string& input, const std::vector<std::string>&) {
  return with_input_file(input, [](const std::filesystem::path& file) -> Outcome {
    if (!settings::save_to(settings::load_from(file), file)) return refused("not saved");
    auto saved = core::files::read_all(file);
    if (!saved) return refused(saved.error().chain_form());
    return {*saved};
  });
}

}  // namespace

TALVO_PROBE_DOMAIN("settings-read", read);
TALVO_PROBE_DOMAIN("settings-value", value);
TALVO_PROBE_DOMAIN("settings-load", load);
TALVO_PROBE_DOMAIN("settings-save", save);

}  // namespace talvo_browser::probe
