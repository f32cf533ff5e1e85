/*
 * Brings the different spellings of a host to one key by trimming and lowering it before the
 * prefix and the characters are looked at.
 */
#include "core/boosts.h"

#include <algorithm>

#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::core::boosts {

std::optional<std::string> site_key(std::string_view host) {
  std::string_view t = unicode::trim_white_space(host);
  while (t.ends_with('.')) t.remove_suffix(1);
  if (t.empty()) return std::nullopt;
  std::string key = text::ascii_lowercase(t);
  if (key == "www.") return std::nullopt;
  key.erase(0, key.size() - core::text::without_www(key, core::text::WwwLabels::One).size());
  if (key.size() > 255) return std::nullopt;
  bool allowed = std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
  });
  if (!allowed) return std::nullopt;
  return key;
}

}  // namespace talvo_browser::core::boosts
