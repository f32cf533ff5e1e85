// settings-read, settings-value, settings-load, settings-save: settings.json text through
// the settings readers, loader and writer.

#include "core/json.h"
#include "core/settings/reader.h"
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

}  // namespace

TALVO_PROBE_DOMAIN("settings-read", read);
TALVO_PROBE_DOMAIN("settings-value", value);

}  // namespace talvo_browser::probe
