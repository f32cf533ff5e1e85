/*
 * Binds the generic record and message templates to ContentMsg and MediaVariantIn behind plain
 * functions. Text from a page enters through parse_content_msg, which checks the size, calls
 * decode_content_msg and reduces any error to none; the other readers hand their json::Result to
 * the caller. normalize_hex_color stands apart and works on a colour string without JSON.
 */
#include "core/ipc/content_msg.h"

#include "core/ipc/message_reader.h"
#include "core/unicode.h"

namespace talvo_browser::core::ipc {
namespace {

// The view borrows the bytes, so they must outlive it; nothing is copied or checked as UTF-8.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

const json::Record<MediaVariantIn>& json_record(const MediaVariantIn*) {
  return record_table<MediaVariantIn>("struct MediaVariantIn");
}

// ---- Web-page messages

json::Result<ContentMsg> deserialize_content_msg(json::Reader& reader) { return read_message<ContentMsg>(reader); }

json::Result<ContentMsg> decode_content_msg(std::string_view text) { return message_from_text<ContentMsg>(text); }

std::optional<ContentMsg> parse_content_msg(std::string_view text) {
  // Counts bytes, not characters; a text of exactly 262144 still passes. decode_content_msg has no
  // such cap.
  if (text.size() > kContentMsgMaxBytes) return std::nullopt;
  auto message = decode_content_msg(text);
  if (!message) return std::nullopt;
  return std::move(*message);
}

json::Result<std::size_t> read_content_msg_tag(json::Reader& reader) { return read_tag<ContentMsg>(reader); }
std::span<const std::string_view> content_msg_tags() { return variant_tags<ContentMsg>(); }

json::Result<std::vector<std::string>> read_string_list(const json::Content& value) {
  using C = json::Codec<std::vector<std::string>>;
  return C::from_content(value, json::Words::Message, C::kExpected);
}

json::Result<std::vector<MediaVariantIn>> read_media_variants(const json::Content& value) {
  using C = json::Codec<std::vector<MediaVariantIn>>;
  return C::from_content(value, json::Words::Message, C::kExpected);
}

std::size_t media_found_field_from_str(std::string_view key) {
  // A miss gives the field count, now 6, one past the last index; adding a field to MediaFound
  // shifts that number.
  return field_index<ContentMsg::MediaFound>(key).value_or(field_count_v<ContentMsg::MediaFound>);
}
std::size_t media_found_field_from_bytes(std::span<const std::uint8_t> key) {
  return media_found_field_from_str(as_text(key));
}

json::Value content_msg_to_value(const ContentMsg& message, bool array_form) {
  return message_to_value(message, array_form);
}

// ---- The page colour

std::optional<std::string> normalize_hex_color(std::string_view text) {
  std::string_view color = unicode::trim_white_space(text);
  // Seven bytes means the short form "#fff" is refused, as is an eight-digit colour.
  if (color.size() != 7 || color[0] != '#') return std::nullopt;
  std::string out(color);
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (!is_hex_digit(out[i])) return std::nullopt;
    // Only A to F need changing: " #A1B2C3 " comes out as "#a1b2c3".
    if (out[i] >= 'A' && out[i] <= 'F') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return out;
}

}  // namespace talvo_browser::core::ipc
