#pragma once
// The address bar's rules, as far as the settings need them.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::omnibox {

// The origin of the program's own pages.
inline constexpr std::string_view kInternalOrigin = "https://talvo.localhost";

// True for an address on the internal origin: the origin alone or followed by "/", "?" or
// "#" (so "https://talvo.localhost.evil.example/" is not one).
bool is_internal_url(std::string_view url);

// A search engine the user can choose (its search address comes with the address bar's
// search).
struct SearchEngine {
  std::string_view id;
  std::string_view name;
};

inline constexpr std::array<SearchEngine, 6> kSearchEngines = {{
    {"google", "Google"},
    {"bing", "Bing"},
    {"duckduckgo", "DuckDuckGo"},
    {"brave", "Brave Search"},
    {"startpage", "Startpage"},
    {"coccoc", "Cốc Cốc"},
}};

// The text as a web address in its normalised written form: trimmed, "https://" put in
// front when it has no "://", parsed; none when it is empty, holds white space, does not
// parse, is not http or https, or its host has no "." and is not "localhost".
std::optional<std::string> normalize_web_url(std::string_view text);

}  // namespace talvo_browser::core::omnibox
