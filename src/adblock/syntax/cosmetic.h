#pragma once
// Cosmetic filters: "[hosts]##selector", "[hosts]#@#selector", "[hosts]#?#selector",
// "[hosts]##+js(name, args...)".

#include <string>
#include <string_view>
#include <vector>

namespace talvo_browser::adblock::syntax {

enum class CosmeticKind : uint8_t { Hide, Procedural, Scriptlet };

struct CosmeticFilter {
  std::string_view text;
  std::string_view hosts_text;  // what stands before the separator
  std::vector<std::string_view> hosts, not_hosts;  // as written (lower-cased by the builder)
  std::string_view body;  // the selector; for a scriptlet the text inside "+js(...)"
  CosmeticKind kind = CosmeticKind::Hide;
  bool exception = false;
};

// Where the cosmetic separator of a line begins, or npos for a network filter. A '#'
// counts only when what stands before it can be a list of hosts.
size_t find_cosmetic_separator(std::string_view line);

// False for a cosmetic line the engine cannot use (HTML filters, other scripting
// syntaxes, a selector that could break out of a style rule, an empty selector).
bool parse_cosmetic_filter(std::string_view line, size_t separator, CosmeticFilter& out);

// Splits "a.com,~b.a.com" into the names and the negated names (as written, trimmed);
// false when a name is empty. The vectors are cleared first.
bool split_hosts(std::string_view hosts_text, std::vector<std::string_view>& hosts,
                 std::vector<std::string_view>& not_hosts);

// The name and arguments inside "+js(...)": split at commas (a backslash keeps one),
// trimmed, with matching outer quotes removed.
std::vector<std::string> scriptlet_arguments(std::string_view body);

// Whether a selector uses operators that a style sheet cannot express.
bool is_procedural_selector(std::string_view selector);

// The class or id name that every element the selector can match needs ('.' or '#'
// then the name), when the first compound of the selector has one; empty otherwise.
std::string_view selector_key(std::string_view selector, char& kind);

}  // namespace talvo_browser::adblock::syntax
