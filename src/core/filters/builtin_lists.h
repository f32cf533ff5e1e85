#pragma once
// The two small lists the program carries, so that pages are filtered from the first start,
// before any list has been downloaded.

#include <string_view>

namespace talvo_browser::core::filters {

// Ad servers and the common ad containers.
extern const std::string_view kBuiltinAds;
// Cookie banners and consent walls.
extern const std::string_view kBuiltinCookieBanners;

}  // namespace talvo_browser::core::filters
