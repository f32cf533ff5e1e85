/*
 * Finds extension ids by cutting text into runs of small letters and handing each run to
 * is_extension_id until one passes.
 */
#include "core/extensions/store_id.h"

namespace talvo_browser::core::extensions {

bool is_extension_id(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (c < 'a' || c > 'p') return false;
  }
  return true;
}

std::optional<std::string> find_store_id(std::string_view text) {
  auto is_small = [](char c) { return c >= 'a' && c <= 'z'; };
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_small(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && is_small(text[i])) ++i;
    // The run is tested whole: 33 letters "a" in a row give no id, although 32 of them would.
    std::string_view run = text.substr(start, i - start);
    if (is_extension_id(run)) return std::string(run);
  }
  return std::nullopt;
}

}  // namespace talvo_browser::core::extensions
