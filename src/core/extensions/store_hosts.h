#pragma once
// The extension store's hosts. They are fixed in the build: an address that names them is
// trusted to be the store's, so they never come from settings, pages or packages.

#include <string_view>

namespace talvo_browser::core::extensions {

inline constexpr std::string_view kStorePageHost = "chromewebstore.google.com";
inline constexpr std::string_view kOldStorePageHost = "chrome.google.com";
inline constexpr std::string_view kUpdateHost = "clients2.google.com";

}  // namespace talvo_browser::core::extensions
