/*
 * Reads the settings from JSON text, given either as an object with named keys or as an array of
 * values by position. parse_settings picks the form from the first character, and both start from
 * the defaults and overwrite what the text supplies. The first error ends the read and no partial
 * settings are returned.
 */
#include "core/settings/reader.h"

#include <bitset>

#include "core/settings/fields.h"
#include "core/settings/keys.h"

namespace talvo_browser::core::settings {

namespace {

json::Result<void> read_key(json::Reader& reader, Settings& settings, std::size_t index) {
  json::Result<void> status;
  // visit_key drops the result of the lambda, so the status leaves through the capture. The index
  // must be a known key; otherwise nothing is read and success is returned.
  visit_key(settings, index, [&](auto& member) { status = fields::read(reader, member); });
  return status;
}

// The object or the array form with its brackets.
json::Result<Settings> read_enclosed(json::Reader& reader, bool object) {
  if (object) {
    TRY(reader.begin_object());
    Settings settings = TRY(read_settings_json(reader));
    TRY(reader.end_object());
    return settings;
  }
  TRY(reader.begin_array());
  Settings settings = TRY(read_settings_seq_text(reader));
  TRY(reader.end_array());
  return settings;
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
    std::optional<std::string_view> key = TRY(reader.next_key(items));
    if (!key) break;
    std::size_t index = settings_key_index(*key);
    // The unknown index is tested first because it lies outside the bitset. Unknown keys may
    // therefore repeat; a known one fails here, before its second value is read.
    if (index != kUnknownKey && seen[index])
      return std::unexpected(reader.object_error(json::duplicate_field(kKeyNames[index])));
    TRY(reader.colon());
    if (index == kUnknownKey) {
      TRY(reader.skip_value());
      continue;
    }
    TRY(read_key(reader, settings, index));
    seen.set(index);
  }
  return settings;
}

json::Result<Settings> read_settings_seq_text(json::Reader& reader) {
  Settings settings = Settings::defaults();
  json::Reader::Items items;
  for (std::size_t index = 0; index < kKeyCount; ++index) {
    bool more = TRY(reader.next_element(items));
    if (!more) {
      // Here index equals the number of values read. A full array ends the loop without coming
      // here, and its closing bracket is left to the caller.
      fill_absent_positions(settings, index);
      break;
    }
    TRY(read_key(reader, settings, index));
  }
  return settings;
}

json::Result<Settings> parse_settings(std::string_view text) {
  json::Reader reader(text, settings_reader_options());
  auto next = reader.peek();
  if (!next) return std::unexpected(reader.error_after_next(json::msg::kEofValue));
  if (*next != '{' && *next != '[') return std::unexpected(reader.unexpected("struct Settings"));
  Settings settings = TRY(read_enclosed(reader, *next == '{'));
  TRY(reader.finish());
  return settings;
}

}  // namespace talvo_browser::core::settings
