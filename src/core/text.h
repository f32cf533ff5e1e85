#pragma once
// Byte-level helpers for the names users type (groups, spaces, profiles) and for cutting
// texts, on top of core::unicode. Texts are UTF-8; nothing here splits a character.

#include <cstddef>
#include <string>
#include <string_view>

namespace talvo_browser::core::text {

// Drops the control characters (U+0000..U+001F, U+007F..U+009F) and keeps at most
// `limit` of the other characters, in order.
std::string drop_controls(std::string_view text, std::size_t limit);

// The largest character boundary at or below `pos` (text.size() when pos is beyond it).
std::size_t floor_char_boundary(std::string_view text, std::size_t pos);

// ASCII letters folded to small letters; every other byte, UTF-8 included, stays as it is.
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_lowercase(std::string_view text);
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alnum(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Equal bytes, but for the case of ASCII letters.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// How many leading "www." labels `without_www` takes off a host. Keys kept in settings were
// made one way or the other, so each caller keeps the one its stored keys were made with.
enum class WwwLabels { One, Every };
// The host without its leading "www." label (or labels); nothing else changes. Only small
// letters count: callers that fold case first do so, and keys stored by callers that fold
// after keep "WWW." apart. A host that was only "www." labels comes back empty.
std::string_view without_www(std::string_view host, WwwLabels labels);

}  // namespace talvo_browser::core::text
