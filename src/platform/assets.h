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

// The content security policy of every document the program serves, so that no script but
// the program's own files runs there, whatever a page was made to hold: no inline script, no
// handler attribute, no javascript: address, no eval. Styles may stand in attributes (the
// pages write them); pictures may also come from data: addresses and the web (news, media
// artwork, side-app icons); nothing is framed or embedded and no form goes anywhere.
inline constexpr std::string_view kPagePolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: http: https:; "
    "object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";

// The policy an answer of that type carries: kPagePolicy for an HTML document, none for the rest.
inline std::string_view page_policy_for(std::string_view mime_type) {
  return mime_type.starts_with("text/html") ? kPagePolicy : std::string_view();
}

}  // namespace talvo_browser::platform
