#pragma once
// The picture tests of the site-icon store, which link cards and extension icons share: what
// kind of picture some bytes are, and whether they are a raster picture the program shows.

#include <string_view>

namespace talvo_browser::core::siteicons {

// From the first bytes: "image/png", "image/jpeg", "image/gif", "image/webp",
// "image/svg+xml", otherwise "image/x-icon".
std::string_view sniff_mime(std::string_view bytes);

// PNG, JPEG, GIF or WebP, or a Windows icon (00 00 01 00); SVG and anything else are not.
bool is_image(std::string_view bytes);

}  // namespace talvo_browser::core::siteicons
