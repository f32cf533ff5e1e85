#pragma once
// The address bar's rules, as far as the settings need them.

#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::omnibox {

// The text as a web address in its normalised written form: trimmed, "https://" put in
// front when it has no "://", parsed; none when it is empty, holds white space, does not
// parse, is not http or https, or its host has no "." and is not "localhost".
std::optional<std::string> normalize_web_url(std::string_view text);

}  // namespace talvo_browser::core::omnibox
