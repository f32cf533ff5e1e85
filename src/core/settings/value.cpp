/*
 * Converts the settings record to a JSON value and back, using the shared key table to pair each
 * key with its member. settings_from_value picks the object or array reader by the value's kind
 * and refuses other kinds. Both readers start from the defaults and stop at the first member that
 * fails, so no partly read record is returned.
 */
#include "core/settings/value.h"

#include <algorithm>

#include "core/settings/fields.h"
#include "core/settings/keys.h"

namespace talvo_browser::core::settings {

namespace {

json::Result<void> read_key(const json::Value& value, Settings& settings, std::size_t index) {
  json::Result<void> status;
  // The generic lambda lets the member's own type choose the fields::read overload.
  visit_key(settings, index, [&](auto& member) { status = fields::read(value, member); });
  return status;
}

}  // namespace

json::Value settings_to_value(const Settings& settings) {
  json::Value object = json::Value::object();
  for_each_key(settings, [&](std::string_view name, const auto& member) {
    object[std::string(name)] = fields::to_value(member);
  });
  return object;
}

json::Result<Settings> read_settings_value(json::Value object) {
  Settings settings = Settings::defaults();
  for (auto& [key, value] : object.items()) {
    std::size_t index = settings_key_index(key);
    if (index == kUnknownKey) continue;
    TRY(read_key(value, settings, index));
  }
  return settings;
}

json::Result<Settings> read_settings_seq_value(std::span<const json::Value> elements) {
  Settings settings = Settings::defaults();
  std::size_t count = std::min(elements.size(), kKeyCount);
  for (std::size_t index = 0; index < count; ++index)
    TRY(read_key(elements[index], settings, index));
  // With 5 elements, positions 0 to 4 are read above and filling starts at position 5.
  if (count < kKeyCount) fill_absent_positions(settings, count);
  return settings;
}

json::Result<Settings> settings_from_value(json::Value value) {
  if (value.is_object()) return read_settings_value(std::move(value));
  if (value.is_array()) {
    auto& elements = value.get_ref<json::Value::array_t&>();
    Settings settings = TRY(read_settings_seq_value(elements));
    // The length is checked after reading, so with 84 elements and a bad one at position 3, the
    // error concerns position 3.
    if (elements.size() > kKeyCount)
      return std::unexpected(json::invalid_length(elements.size(), kFewerElements));
    return settings;
  }
  return std::unexpected(json::invalid_type(json::describe(value, kWords), "struct Settings"));
}

}  // namespace talvo_browser::core::settings
