/*
 * Binds the fields of an extension record to the keys of its JSON form in one table, built on the
 * first call and shared by later ones.
 */
#include "core/extensions/extension.h"

namespace talvo_browser::core::extensions {

const json::Record<Extension>& json_record(const Extension*) {
  // The pointer parameter is never read; its type alone selects this overload. Keep the entries in
  // the order of the struct's fields, which is the order the stored file uses.
  static const json::Record<Extension> record("struct Extension", {
      json::with_default<&Extension::id>("id"),
      json::with_default<&Extension::dir>("dir"),
      json::with_default<&Extension::name>("name"),
      json::with_default<&Extension::version>("version"),
      json::with_default<&Extension::description>("description"),
      json::with_default<&Extension::manifest_version>("manifestVersion"),
      json::with_default<&Extension::popup>("popup"),
      json::with_default<&Extension::options>("options"),
      json::with_default<&Extension::icon>("icon"),
      json::with_default<&Extension::enabled>("enabled"),
      json::with_default<&Extension::from_store>("fromStore"),
      json::with_default<&Extension::installed_at>("installedAt"),
  });
  return record;
}

}  // namespace talvo_browser::core::extensions
