#pragma once
// The address bar's rules: what typed text, a command-line argument or a page's text opens,
// how an address is shown, and which addresses are the program's own pages.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::omnibox {

// The origin of the program's own pages.
inline constexpr std::string_view kInternalOrigin = "https://talvo.localhost";

// Trust: the parsed address's origin is exactly the internal origin (https, the host
// "talvo.localhost", the default port, no user information). It decides who sent something.
bool is_internal_url(std::string_view url);

// Refusal: any http, https, ws or wss address whose host, lower-cased and without trailing
// dots, is "talvo.localhost" or reads like it (url::looks_alike), whatever its port, user
// information or encoding, and every talvo: address. It decides what a page or outside text
// may open.
bool leads_to_internal(std::string_view url);

// A search engine the user can choose; {q} in the template stands for the query.
struct SearchEngine {
  std::string_view id;
  std::string_view name;
  std::string_view search_template;
};

inline constexpr std::array<SearchEngine, 6> kSearchEngines = {{
    {"google", "Google", "https://www.google.com/search?q={q}"},
    {"bing", "Bing", "https://www.bing.com/search?q={q}"},
    {"duckduckgo", "DuckDuckGo", "https://duckduckgo.com/?q={q}"},
    {"brave", "Brave Search", "https://search.brave.com/search?q={q}"},
    {"startpage", "Startpage", "https://www.startpage.com/do/search?q={q}"},
    {"coccoc", "Cốc Cốc", "https://coccoc.com/search?query={q}"},
}};

// The engine's search address for the query, form-urlencoded; google's for an unknown id.
std::string search_url(std::string_view engine_id, std::string_view query);

// What the address bar opens for typed text: an internal page (talvo:…), an address with a
// known scheme (http, https, file, about:blank), a drive path, a host with a dot and a known
// public suffix (https; http for local hosts and IP addresses), else the engine's search
// address. None for blank text.
std::optional<std::string> resolve_input(std::string_view text, std::string_view engine_id);

// What a command-line argument opens: none for blank text and for text beginning with "--",
// "\\" or "//"; a drive path or an absolute path ("/home/a/b.html") becomes a file address;
// otherwise the address-bar rules, as long as they give an http, https, file or internal
// address.
std::optional<std::string> url_from_argument(std::string_view argument, std::string_view engine_id);

// What an address dropped onto one of the program's own pages opens: the first entry of the
// dropped list (blank lines and "#" comment lines skipped), read by the address-bar rules, and
// only when that gives a web address outside the internal origin. Text of another scheme
// (javascript:, data:, file:, qrc:, mailto:, ...) is refused, not handed to the search engine.
std::optional<std::string> url_from_drop(std::string_view dropped, std::string_view engine_id);

// The internal-origin address of a page text such as "settings#import" (a leading "talvo://"
// or "talvo:" and slashes dropped, the rest from the first "#", "/" or "?" kept); a name of
// no known page gives the new-tab page, and "privacy" the settings page's privacy section.
std::string internal_page_url(std::string_view page);

// The page an internal address shows: its first path segment, "newtab" when empty; none for
// any address that is not internal.
std::optional<std::string> internal_page_name(std::string_view url);

// The address bar's text: internal pages as "talvo://" and the page with its rest, the new-tab
// page and "about:blank" as empty text, others unchanged.
std::string display_url(std::string_view url);

// A plain DNS host name a user may add to a list: 1 to 253 bytes of ASCII letters, digits,
// "-" and ".", at least one ".", no "-" or "." at either end, not under .localhost, .local or
// .internal, and not only digits and dots.
bool is_valid_host(std::string_view text);

// The text as a web address in its normalised written form: trimmed, "https://" put in
// front when it has no "://", parsed; none when it is empty, holds white space, does not
// parse, is not http or https, or its host has no "." and is not "localhost".
std::optional<std::string> normalize_web_url(std::string_view text);

}  // namespace talvo_browser::core::omnibox
