#pragma once
// Files embedded in the program at build time (the pages of the chrome and the internal
// pages), as tables made by the CMake function talvo_embed_assets.

#include <cstddef>
#include <span>
#include <string_view>

namespace talvo_browser::platform {

struct UiAsset {
  std::string_view path;       // relative to the embedded folder, '/'-separated: "pages/x.html"
  std::string_view mime_type;  // "text/html; charset=utf-8", "image/png", ...
  std::string_view body;       // static bytes
};

// Sorted by path, no path twice.
class AssetTable {
 public:
  constexpr AssetTable() = default;
  constexpr explicit AssetTable(std::span<const UiAsset> assets) : assets_(assets) {}
  const UiAsset* find(std::string_view path) const;
  std::span<const UiAsset> assets() const { return assets_; }

 private:
  std::span<const UiAsset> assets_;
};

}  // namespace talvo_browser::platform
