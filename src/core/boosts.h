#pragma once
// Per-site style boosts: the key under which a site's boost is stored.

#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::boosts {

// The site key of a host: trimmed, trailing dots removed, ASCII lower case, one leading
// "www." removed; none when nothing is left, when it is longer than 255 bytes, or when it
// holds anything but ASCII letters, digits, "-", "." and ":".
std::optional<std::string> site_key(std::string_view host);

}  // namespace talvo_browser::core::boosts
