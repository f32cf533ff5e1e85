#pragma once
// Privacy rules over addresses, as far as the views need them.

#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::privacy {

// The host of a parsed address, or none when it does not parse or has no host.
std::optional<std::string> url_host(std::string_view url);

}  // namespace talvo_browser::core::privacy
