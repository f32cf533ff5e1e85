/*
 * Writes the settings record as JSON text by walking the shared key table, so the keys and their
 * order come from there.
 */
#include "core/settings/writer.h"

#include "core/settings/fields.h"
#include "core/settings/keys.h"

namespace talvo_browser::core::settings {

void write_settings(json::Writer& writer, const Settings& settings) {
  writer.begin_object();
  for_each_key(settings, [&](std::string_view name, const auto& member) {
    writer.key(name);
    fields::write(writer, member);
  });
  writer.end_object();
}

json::Result<std::string> serialize_settings(const Settings& settings) {
  json::Writer writer(json::Style::Pretty);
  write_settings(writer, settings);
  // write_settings returns nothing, so a failure can surface only here; finish consumes the
  // writer.
  return std::move(writer).finish();
}

}  // namespace talvo_browser::core::settings
