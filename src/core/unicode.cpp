#include "core/unicode.h"

#include <fmt/format.h>

#include <algorithm>

namespace talvo_browser::core::unicode {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Decoded {
  char32_t code;   // the code point, or kInvalid
  std::size_t len; // bytes taken: the whole sequence, or its longest ill-formed prefix (>= 1)
};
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
    if (b < min || b > max) return {kInvalid, i};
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

std::size_t white_space_length(std::string_view text, std::size_t pos) {
  unsigned char b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) return b == 0x20 || (b >= 0x09 && b <= 0x0D) ? 1 : 0;
  // Beyond ASCII: U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and
  // U+3000, compared as their bytes (Vietnamese text is full of other E1 characters).
  auto at = [&](std::size_t i) -> unsigned {
    return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0u;
  };
  switch (b) {
    case 0xC2: return at(1) == 0x85 || at(1) == 0xA0 ? 2 : 0;
    case 0xE1: return at(1) == 0x9A && at(2) == 0x80 ? 3 : 0;
    case 0xE2: {
      unsigned b1 = at(1), b2 = at(2);
      if (b1 == 0x80) return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
      return b1 == 0x81 && b2 == 0x9F ? 3 : 0;
    }
    case 0xE3: return at(1) == 0x80 && at(2) == 0x80 ? 3 : 0;
    default: return 0;
  }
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
    std::size_t n = white_space_length(text, begin);
    if (n == 0) break;
    begin += n;
  }
  // Backwards: the last character starts at the last byte that is not a continuation byte.
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (white_space_length(text, start) != end - start) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  bool in_piece = false;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t space = white_space_length(text, pos);
    if (space > 0 && in_piece) pieces.push_back(text.substr(start, pos - start));
    if (space == 0 && !in_piece) start = pos;
    in_piece = space == 0;
    pos += space > 0 ? space : 1;
  }
  if (in_piece) pieces.push_back(text.substr(start));
  return pieces;
}

std::string collapse_white_space(std::string_view text, std::size_t enough_bytes) {
  std::string out;
  out.reserve(std::min(text.size(), enough_bytes));
  bool gap = false;
  for (std::size_t pos = 0; pos < text.size() && out.size() < enough_bytes;) {
    std::size_t space = white_space_length(text, pos);
    if (space > 0) {
      gap = !out.empty();
      pos += space;
      continue;
    }
    std::size_t run = pos + 1;
    while (run < text.size()) {
      unsigned char b = static_cast<unsigned char>(text[run]);
      if (b < 0x80 ? (b == 0x20 || (b >= 0x09 && b <= 0x0D))
                   : (b == 0xC2 || (b >= 0xE1 && b <= 0xE3)) && white_space_length(text, run) != 0) {
        break;
      }
      ++run;
    }
    if (gap) out += ' ';
    gap = false;
    out.append(text, pos, run - pos);
    pos = run;
  }
  return out;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n) pos += decode(text, pos).len;
  return n;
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
