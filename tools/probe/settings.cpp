// settings-read, settings-value, settings-load, settings-save: settings.json text through
// the settings readers, loader and writer.

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "core/json/json.h"
#include "core/settings/reader.h"
#include "core/settings/store.h"
#include "core/settings/value.h"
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

// A private folder holding settings.json with the input, removed afterwards. The loader
// reads it as it reads the real file (without a data key: the text is plain).
class InputFile {
 public:
  explicit InputFile(const std::string& input) {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvo-probe-XXXXXX").string();
    if (::mkdtemp(pattern.data())) dir_ = pattern;
    std::ofstream(path(), std::ios::binary) << input;
  }
  ~InputFile() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path path() const { return dir_ / "settings.json"; }
  std::filesystem::path saved() const { return dir_ / "saved" / "settings.json"; }

 private:
  std::filesystem::path dir_;
};

Outcome load(const std::string& input, const std::vector<std::string>&) {
  InputFile file(input);
  return as_value(settings::load_from(file.path()));
}

Outcome save(const std::string& input, const std::vector<std::string>&) {
  InputFile file(input);
  if (!settings::save_to(settings::load_from(file.path()), file.saved())) return refused("not saved");
  std::ifstream saved(file.saved(), std::ios::binary);
  return {std::string(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>())};
}

}  // namespace

TALVO_PROBE_DOMAIN("settings-read", read);
TALVO_PROBE_DOMAIN("settings-value", value);
TALVO_PROBE_DOMAIN("settings-load", load);
TALVO_PROBE_DOMAIN("settings-save", save);

}  // namespace talvo_browser::probe
