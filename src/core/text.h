#pragma once
// Character-level helpers for the names users type (groups, spaces, profiles): the rules
// count Unicode scalar values, not bytes, and trim Unicode white space.
//
// Texts are expected to be UTF-8; a byte that does not start a valid sequence counts as one
// character of its own (neither white space nor a control character), so nothing is ever
// split inside a valid sequence and nothing is lost.

#include <cstddef>
#include <string>
#include <string_view>

namespace talvo_browser::core::text {

// One decoded character: its code point (U+FFFD for an invalid byte) and its length in bytes.
struct Char {
  char32_t code_point;
  std::size_t length;
};

// Decodes the character that starts at `pos` (pos < text.size()).
Char decode_at(std::string_view text, std::size_t pos);

// The White_Space property of Unicode.
bool is_white_space(char32_t c);

// U+0000..U+001F and U+007F..U+009F.
bool is_control(char32_t c);

// The text without white space at both ends.
std::string_view trim(std::string_view text);

// The first `count` characters of the text (all of it when it is shorter).
std::string_view first_chars(std::string_view text, std::size_t count);

// The largest character boundary at or below `pos` (text.size() when pos is beyond it).
std::size_t floor_char_boundary(std::string_view text, std::size_t pos);

// Drops control characters and keeps at most `limit` of the others, in order.
std::string drop_controls(std::string_view text, std::size_t limit);

}  // namespace talvo_browser::core::text
