/*
 * Turns a profile's extension records into the JSON array that the settings page shows, joining
 * each record with its load error.
 */
#include "win/app/extensions/extension_list.h"

#include "win/sys/icon_paths.h"

namespace talvo_browser::win::app {

using core::json::Value;

Value extension_list_json(std::span<const core::extensions::Extension> extensions, std::string_view profile_key,
                          const ExtensionLoadErrors& load_errors) {
  // Created as an array up front, so a profile without extensions yields an empty list.
  Value items = Value::array();
  for (const auto& ext : extensions) {
    // Errors are looked up by folder name, not by id, because a record may have no id yet.
    auto error = load_errors.find(ext.dir);
    items.push_back(Value{
        {"description", ext.description},
        {"dir", ext.dir},
        {"enabled", ext.enabled},
        {"error", error != load_errors.end() ? Value(error->second) : Value(nullptr)},
        {"fromStore", ext.from_store},
        {"hasOptions", ext.options.has_value()},
        {"hasPopup", ext.popup.has_value()},
        {"icon", ext.icon ? Value(sys::ext_icon_path(profile_key, ext.dir, ext.installed_at)) : Value(nullptr)},
        {"id", ext.id},
        {"name", ext.name},
        {"version", ext.version},
    });
  }
  return items;
}

}  // namespace talvo_browser::win::app
