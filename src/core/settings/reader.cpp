#include "core/settings/reader.h"

#include <bitset>

#include "core/settings/fields.h"
#include "core/settings/keys.h"

namespace talvo_browser::core::settings {

namespace {

json::Result<void> read_key(json::Reader& reader, Settings& settings, std::size_t index) {
  json::Result<void> status;
  visit_key(settings, index, [&](auto& member) { status = fields::read(reader, member); });
  return status;
}

}  // namespace

json::ReaderOptions settings_reader_options() {
  json::ReaderOptions options;
  options.nesting_budget = 128;
  options.budgeted_skip = true;
  options.words = json::Words::Settings;
  return options;
}

json::Result<Settings> read_settings_json(json::Reader& reader) {
  Settings settings = Settings::defaults();
  std::bitset<kKeyCount> seen;
  json::Reader::Items items;
  while (true) {
    auto key = reader.next_key(items);
    SETTINGS_CHECK(key);
    if (!*key) break;
    std::size_t index = settings_key_index(**key);
    if (index != kUnknownKey && seen[index])
      return std::unexpected(reader.object_error(json::duplicate_field(kKeyNames[index])));
    SETTINGS_CHECK(reader.colon());
    if (index == kUnknownKey) {
      SETTINGS_CHECK(reader.skip_value());
      continue;
    }
    SETTINGS_CHECK(read_key(reader, settings, index));
    seen.set(index);
  }
  return settings;
}

json::Result<Settings> read_settings_seq_text(json::Reader& reader) {
  Settings settings = Settings::defaults();
  json::Reader::Items items;
  for (std::size_t index = 0; index < kKeyCount; ++index) {
    auto more = reader.next_element(items);
    SETTINGS_CHECK(more);
    if (!*more) {
      fill_absent_positions(settings, index);
      break;
    }
    SETTINGS_CHECK(read_key(reader, settings, index));
  }
  return settings;
}

json::Result<Settings> parse_settings(std::string_view text) {
  json::Reader reader(text, settings_reader_options());
  auto next = reader.peek();
  json::Result<Settings> settings;
  if (!next) {
    return std::unexpected(reader.error_after_next(json::msg::kEofValue));
  } else if (*next == '{') {
    SETTINGS_CHECK(reader.begin_object());
    settings = read_settings_json(reader);
    SETTINGS_CHECK(settings);
    SETTINGS_CHECK(reader.end_object());
  } else if (*next == '[') {
    SETTINGS_CHECK(reader.begin_array());
    settings = read_settings_seq_text(reader);
    SETTINGS_CHECK(settings);
    SETTINGS_CHECK(reader.end_array());
  } else {
    return std::unexpected(reader.unexpected("struct Settings"));
  }
  SETTINGS_CHECK(reader.finish());
  return settings;
}

}  // namespace talvo_browser::core::settings
