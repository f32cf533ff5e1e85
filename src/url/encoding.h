#pragma once
// Byte-level helpers of the parser: the percent-encode sets, percent-decoding and the
// reading of UTF-8 as a decoder with replacement would read it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvo_browser::url::detail {

// One bit per percent-encode set, plus bits that tell the scanners where to stop.
enum CharClass : std::uint16_t {
  kC0Control = 1 << 0,  // C0 controls, DEL and every non-ASCII byte
  kFragment = 1 << 1,
  kQuery = 1 << 2,
  kSpecialQuery = 1 << 3,
  kPath = 1 << 4,
  kUserinfo = 1 << 5,
  kPathStop = 1 << 6,    // kPath and the segment separators '/' and '\'
  kOpaqueStop = 1 << 7,  // kC0Control and '?', '#', ' '
  kForbiddenHost = 1 << 8,
  kForbiddenDomain = 1 << 9,
  kUpper = 1 << 10,          // ASCII upper-case letters
  kAuthorityStop = 1 << 11,  // '@' and what ends an authority: '/', '?', '#', '\'
  kTabOrNewline = 1 << 12,
};

inline constexpr std::array<std::uint16_t, 256> kCharClasses = [] {
  std::array<std::uint16_t, 256> t{};
  auto add = [&t](std::string_view chars, std::uint16_t bits) {
    for (char c : chars) t[static_cast<unsigned char>(c)] |= bits;
  };
  for (int c = 0; c < 256; ++c) {
    if (c < 0x20 || c > 0x7E) {
      t[c] |= kC0Control | kFragment | kQuery | kSpecialQuery | kPath | kUserinfo | kPathStop |
              kOpaqueStop;
    }
    if (c < 0x20) t[c] |= kForbiddenDomain;
    if (c >= 'A' && c <= 'Z') t[c] |= kUpper;
  }
  add(" \"<>`", kFragment);
  add(" \"#<>", kQuery | kSpecialQuery | kPath | kUserinfo | kPathStop);
  add("'", kSpecialQuery);
  add("?`{}", kPath | kUserinfo | kPathStop);
  add("/:;=@[\\]^|", kUserinfo);
  add("/\\", kPathStop);
  add("?# ", kOpaqueStop);
  add("@/?#\\", kAuthorityStop);
  add("\t\n\r", kTabOrNewline);
  constexpr char forbidden_host[] = "\0\t\n\r #/:<>?@[\\]^|";
  add(std::string_view(forbidden_host, sizeof forbidden_host - 1),
      kForbiddenHost | kForbiddenDomain);
  add("%\x7f", kForbiddenDomain);
  return t;
}();

inline bool has_class(unsigned char c, std::uint16_t bits) { return (kCharClasses[c] & bits) != 0; }

inline bool is_ascii_alpha(char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_hex(char c) {
  return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }
inline int hex_value(char c) { return is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// The length of the well-formed UTF-8 sequence at the start of `in` (1 to 4), or 0 when the
// bytes there are not one; then `*invalid` is the number of bytes a decoder replaces by one
// U+FFFD (the maximal ill-formed prefix, at least 1). `in` must not be empty.
std::size_t utf8_sequence(std::string_view in, std::size_t* invalid);

// Appends `in` with every byte whose class has one of `set`'s bits written as "%XX"; bytes
// that are not well-formed UTF-8 stand for U+FFFD, as the decoder in front of the parser
// would have read them.
void append_percent_encoded(std::string& out, std::string_view in, std::uint16_t set);

// Encodes the one code point at the start of `in` (as above) and returns how many bytes of
// `in` it took.
std::size_t append_encoded_code_point(std::string& out, std::string_view in);

// Appends the percent-decoding of `in` ('%' without two hex digits after it stays).
void append_percent_decoded(std::string& out, std::string_view in);

// Appends `in` with ill-formed UTF-8 replaced by U+FFFD.
void append_utf8_with_replacement(std::string& out, std::string_view in);

bool is_ascii(std::string_view in);

}  // namespace talvo_browser::url::detail
