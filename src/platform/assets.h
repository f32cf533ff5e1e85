#pragma once
// Files embedded in the program at build time (the pages of the chrome and the internal
// pages), as tables made by the CMake function talvo_embed_assets.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "platform/web_engine.h"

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

// A page address answered with an embedded file.
struct ServedAsset {
  std::string_view path;  // as the page asks for it
  std::string_view mime_type;
  std::string_view file;  // in the embedded table
};

// The listed file for the address path; nothing when the path is not listed or its file is
// not in the table.
std::optional<SchemeResponse> serve_listed(std::span<const ServedAsset> served, const AssetTable& table,
                                           std::string_view path);

}  // namespace talvo_browser::platform
