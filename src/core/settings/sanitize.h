#pragma once
// Keeps every limited key of the settings inside its limit: values are clamped, cut,
// filtered or reset, never refused. The rest of the program relies on these limits.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/settings/settings.h"

namespace talvo_browser::core::settings {

inline constexpr std::uint32_t kSidebarWidthMin = 200, kSidebarWidthMax = 420;
inline constexpr std::uint32_t kSidePanelWidthMin = 320, kSidePanelWidthMax = 720;
inline constexpr std::uint32_t kSleepAfterMin = 5, kSleepAfterMax = 1440;
inline constexpr std::uint32_t kReaderSizeMin = 14, kReaderSizeMax = 32;
inline constexpr std::uint32_t kNewtabDimMax = 80;
inline constexpr std::uint32_t kWindowWidthMin = 480, kWindowHeightMin = 360, kWindowSideMax = 10000;
inline constexpr std::size_t kMaxBoosts = 300;
inline constexpr std::size_t kMaxSideApps = 12;
inline constexpr std::size_t kMaxTimeLimits = 40;
inline constexpr std::size_t kMaxBoostCss = 20000;
inline constexpr std::string_view kDefaultAccent = "#3A7BD5";
inline constexpr std::string_view kDefaultHomepage = "talvo://newtab";

// Brings every limited key back inside its limit, in place.
void sanitize(Settings& settings);

// "#" and six hexadecimal digits (either case), exactly 7 bytes.
bool is_hex_color(std::string_view text);

// A hex colour whose hue lies from 255 to 325 degrees at a chroma of at least 0.08.
bool is_purple(std::string_view text);

}  // namespace talvo_browser::core::settings
