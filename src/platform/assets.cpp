/*
 * Looks up embedded files by exact path with a binary search, and answers requests from a list
 * that maps request paths to those files.
 */
#include "platform/assets.h"

#include <algorithm>

namespace talvo_browser::platform {

const UiAsset* AssetTable::find(std::string_view path) const {
  auto it = std::lower_bound(assets_.begin(), assets_.end(), path,
                             [](const UiAsset& a, std::string_view p) { return a.path < p; });
  return it != assets_.end() && it->path == path ? &*it : nullptr;
}

std::optional<SchemeResponse> serve_listed(std::span<const ServedAsset> served, const AssetTable& table,
                                           std::string_view path) {
  for (const ServedAsset& s : served) {
    if (s.path != path) continue;
    const UiAsset* asset = table.find(s.file);
    // The first entry with the requested path decides, so a file the table lacks gives nothing at
    // once.
    if (asset == nullptr) return std::nullopt;
    return SchemeResponse{std::string(s.mime_type), asset->body, nullptr};
  }
  return std::nullopt;
}

}  // namespace talvo_browser::platform
