/*
 * Cuts and compares UTF-8 text byte by byte without decoding it. The cutting functions rely on one
 * property of UTF-8: bytes after the first of a character have the form 10xxxxxx, so a boundary
 * can be found without knowing the code point. Case folding and the host prefix touch ASCII alone,
 * which leaves longer characters intact.
 */
#include "core/text.h"

#include <algorithm>

namespace talvo_browser::core::text {
namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::string drop_controls(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto b = static_cast<unsigned char>(text[pos]);
    // U+0080..U+009F are the two bytes C2 80..C2 9F; the other controls are one byte.
    if (b < 0x20 || b == 0x7F) {
      ++pos;
      continue;
    }
    if (b == 0xC2 && pos + 1 < text.size() && static_cast<unsigned char>(text[pos + 1]) <= 0x9F &&
        is_continuation(static_cast<unsigned char>(text[pos + 1]))) {
      pos += 2;
      continue;
    }
    std::size_t end = pos + 1;
    while (end < text.size() && is_continuation(static_cast<unsigned char>(text[end]))) ++end;
    // Tested once a further character is found, so controls are skipped without using up the
    // limit: with limit 2, "a\tbc" gives "ab".
    if (kept == limit) break;
    out.append(text.substr(pos, end - pos));
    ++kept;
    pos = end;
  }
  return out;
}

std::size_t floor_char_boundary(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  while (pos > 0 && is_continuation(static_cast<unsigned char>(text[pos]))) --pos;
  return pos;
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string_view without_www(std::string_view host, WwwLabels labels) {
  constexpr std::string_view kWww = "www.";
  while (host.starts_with(kWww)) {
    host.remove_prefix(kWww.size());
    if (labels == WwwLabels::One) break;
  }
  return host;
}

}  // namespace talvo_browser::core::text
