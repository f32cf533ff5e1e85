/*
 * Changes one setting by way of JSON, so that a new value passes the same reading as a whole
 * settings value; the current settings are left untouched.
 */
#include "core/settings/change.h"

#include "core/log/log.h"
#include "core/settings/sanitize.h"
#include "core/settings/value.h"

namespace talvo_browser::core::settings {

std::optional<Settings> change_setting(const Settings& current, std::string_view key, json::Value value) {
  json::Value object = settings_to_value(current);
  auto member = object.find(key);
  if (key == "window" || key == "lastFilterUpdate" || member == object.end()) {
    log::warn(kChangeLogTarget, "setting không hợp lệ: {}", key);
    return std::nullopt;
  }
  *member = std::move(value);
  auto changed = settings_from_value(std::move(object));
  if (!changed) {
    log::warn(kChangeLogTarget, "giá trị setting {} không hợp lệ: {}", key, changed.error().text());
    return std::nullopt;
  }
  // Gets the whole record, not just the new value, and runs only once that record has been read
  // successfully.
  sanitize(*changed);
  return std::move(*changed);
}

}  // namespace talvo_browser::core::settings
