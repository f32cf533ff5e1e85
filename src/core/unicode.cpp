/*
 * Decodes UTF-8 strictly, and builds the validity test, trimming, replacement, cutting and
 * escaping on that one decoder. The loops decode a unit and move on by its length, which is at
 * least 1 even for bad input, so they end and split bad bytes in the same way. Functions that
 * build a new text pass units through append_unit, which keeps good bytes and swaps bad ones for
 * U+FFFD.
 */
#include "core/unicode.h"

#include <fmt/format.h>

namespace talvo_browser::core::unicode {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Decoded {
  char32_t code;   // the code point, or kInvalid
  std::size_t len; // bytes taken: the whole sequence, or its longest ill-formed prefix (>= 1)
};
// Above U+10FFFF, the last code point, so no decoded character can equal it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one code point at text[pos]; an ill-formed sequence yields kInvalid and the
// length of its maximal ill-formed prefix, so each such prefix is replaced exactly once.
Decoded decode(std::string_view text, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1};
  std::size_t need;
  char32_t code;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1; code = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2; code = b0 & 0x0F;
    // The narrower second-byte ranges keep out what the bit pattern alone would admit: E0 and F0
    // would otherwise allow overlong forms, ED the surrogates U+D800..U+DFFF, and F4 values above
    // U+10FFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3; code = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {kInvalid, 1};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (pos + i >= text.size()) return {kInvalid, i};
    unsigned char b = byte(pos + i);
    unsigned char min = i == 1 ? lo : 0x80, max = i == 1 ? hi : 0xBF;
    // The offending byte is left out of the length, so it is decoded afresh as the start of the
    // next unit: E2 28 gives one invalid unit of 1 byte, then "(".
    if (b < min || b > max) return {kInvalid, i};
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, the euro sign.
    code = (code << 6) | (b & 0x3F);
  }
  return {code, need + 1};
}

// Copies one decoded unit to out: the original bytes when well-formed, U+FFFD otherwise.
void append_unit(std::string& out, std::string_view text, std::size_t pos, const Decoded& d) {
  if (d.code == kInvalid) {
    out += kReplacement;
  } else {
    out.append(text.substr(pos, d.len));
  }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    Decoded d = decode(bytes, pos);
    if (d.code == kInvalid) return false;
    pos += d.len;
  }
  return true;
}

CodePoint code_point_at(std::string_view text, std::size_t pos) {
  Decoded d = decode(text, pos);
  if (d.code == kInvalid) return {U'\uFFFD', d.len, false};
  return {d.code, d.len, true};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    Decoded d = decode(text, begin);
    // An ill-formed byte counts as content and stops the trimming.
    if (d.code == kInvalid || !is_white_space(d.code)) break;
    begin += d.len;
  }
  // Walk forward remembering where the last non-space ends: UTF-8 is awkward backwards.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();) {
    Decoded d = decode(text, pos);
    pos += d.len;
    // Spaces inside the text are passed over until a later non-space moves the end beyond them; a
    // text of white space alone leaves end at begin and comes back empty.
    if (d.code == kInvalid || !is_white_space(d.code)) end = pos;
  }
  return text.substr(begin, end - begin);
}

bool has_white_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    Decoded d = decode(text, pos);
    if (d.code != kInvalid && is_white_space(d.code)) return true;
    pos += d.len;
  }
  return false;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    Decoded d = decode(bytes, pos);
    append_unit(out, bytes, pos, d);
    pos += d.len;
  }
  return out;
}

std::string first_chars(std::string_view text, std::size_t max_chars) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t n = 0; n < max_chars && pos < text.size(); ++n) {
    Decoded d = decode(text, pos);
    append_unit(out, text, pos, d);
    pos += d.len;
  }
  return out;
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    Decoded d = decode(text, pos);
    char32_t c = d.code;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c != kInvalid && c != '\t' && (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
    } else {
      append_unit(out, text, pos, d);
    }
    pos += d.len;
  }
  return out;
}

}  // namespace talvo_browser::core::unicode
