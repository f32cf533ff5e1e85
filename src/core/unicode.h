#pragma once
// UTF-8 helpers for text that comes from outside (the environment, pages, files).

#include <cstddef>
#include <string>
#include <string_view>

namespace talvo_browser::core::unicode {

bool is_valid_utf8(std::string_view bytes);

// One character of the text at byte `pos` (< text.size()): its code point and the bytes it
// takes. An ill-formed sequence is one U+FFFD, not valid, over its longest ill-formed prefix.
struct CodePoint {
  char32_t code;
  std::size_t len;
  bool valid;
};
CodePoint code_point_at(std::string_view text, std::size_t pos);

// True for the code points of Unicode's White_Space property.
bool is_white_space(char32_t c);

// The text without Unicode white space at either end (the input must be valid UTF-8).
std::string_view trim_white_space(std::string_view text);

// True when any character of the text has the White_Space property.
bool has_white_space(std::string_view text);

// The bytes as text, every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The first max_chars code points of the text (an ill-formed byte counts as one and
// becomes U+FFFD).
std::string first_chars(std::string_view text, std::size_t max_chars);

// The text with line breaks and other control characters written as visible escapes
// ("\n", "\r", "\u{1b}"), so that one message always stays one line (the Unicode line
// and paragraph separators count as line breaks too). Tabs are kept;
// ill-formed UTF-8 becomes U+FFFD.
std::string escape_controls(std::string_view text);

}  // namespace talvo_browser::core::unicode
