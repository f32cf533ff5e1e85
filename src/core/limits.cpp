/*
 * Peels a typed address down to its bare host from the outside in, then returns nothing unless the
 * rest has the form of a dotted public name.
 */
#include "core/limits.h"

#include <algorithm>

#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::core::limits {

std::optional<std::string> host_key(std::string_view text) {
  std::string s(unicode::trim_white_space(text));
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string_view h = s;
  if (auto scheme = h.rfind("://"); scheme != std::string_view::npos) h.remove_prefix(scheme + 3);
  h = h.substr(0, h.find_first_of("/?#"));
  if (auto at = h.rfind('@'); at != std::string_view::npos) h.remove_prefix(at + 1);
  h = h.substr(0, h.find(':'));
  while (h.ends_with('.')) h.remove_suffix(1);
  h = core::text::without_www(h, core::text::WwwLabels::One);

  if (h.size() > 253 || h.find('.') == std::string_view::npos) return std::nullopt;
  if (h.starts_with('-') || h.starts_with('.') || h.ends_with('-')) return std::nullopt;
  bool allowed = std::all_of(h.begin(), h.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
  if (!allowed) return std::nullopt;
  if (std::all_of(h.begin(), h.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); }))
    return std::nullopt;
  if (h.find("..") != std::string_view::npos || h.ends_with(".localhost")) return std::nullopt;
  return std::string(h);
}

}  // namespace talvo_browser::core::limits
