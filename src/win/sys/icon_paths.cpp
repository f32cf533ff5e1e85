/*
 * Builds the paths under which pages ask for icons: text parts go through encode_path_segment,
 * numbers are written in decimal.
 */
#include "win/sys/icon_paths.h"

namespace talvo_browser::win::sys {

std::string encode_path_segment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // As a signed char, a byte from 0x80 up would be negative and index kHex out of bounds;
    // unsigned, 0xC3 gives 12 and 3, so "%C3".
    auto c = static_cast<unsigned char>(ch);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string favicon_path(std::uint64_t id, std::uint32_t version) {
  return "/favicon/" + std::to_string(id) + "?v=" + std::to_string(version);
}

std::string site_icon_path(std::string_view host) { return "/site-icon/" + encode_path_segment(host); }

std::string ext_icon_path(std::string_view profile_key, std::string_view folder, std::uint64_t stamp) {
  return "/ext-icon/" + encode_path_segment(profile_key) + "/" + encode_path_segment(folder) +
         "?v=" + std::to_string(stamp);
}

}  // namespace talvo_browser::win::sys
