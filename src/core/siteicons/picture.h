#pragma once
// What kind of picture a few first bytes announce: the label the internal scheme serves a
// picture with, and the test that keeps anything but a raster picture out of the pages.

#include <string_view>

namespace talvo_browser::core::siteicons {

// "image/png", "image/jpeg", "image/gif", "image/webp", "image/svg+xml", or "image/x-icon"
// for anything else.
std::string_view sniff_mime(std::string_view bytes);

// PNG, JPEG, GIF, WebP, or an icon file (00 00 01 00); never SVG, which can hold script.
bool is_image(std::string_view bytes);

}  // namespace talvo_browser::core::siteicons
