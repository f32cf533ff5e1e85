#include "core/settings/writer.h"

#include "core/settings/fields.h"
#include "core/settings/keys.h"

namespace talvo_browser::core::settings {

json::Result<std::string> serialize_settings(const Settings& settings) {
  json::Writer writer(json::Style::Pretty);
  writer.begin_object();
  for_each_key(settings, [&](std::string_view name, const auto& member) {
    writer.key(name);
    fields::write(writer, member);
  });
  writer.end_object();
  return std::move(writer).finish();
}

}  // namespace talvo_browser::core::settings
