#pragma once
// Network filters: "[@@]pattern[$options]". The parser only reads; the builder decides
// where each filter goes.

#include <cstdint>
#include <string_view>
#include <vector>

namespace talvo_browser::adblock::syntax {

// Bits of a pattern's shape.
enum PatternFlag : uint32_t {
  kHostAnchor = 1u << 0,   // "||": starts at the host or at one of its labels
  kStartAnchor = 1u << 1,  // "|": starts at the start of the address
  kEndAnchor = 1u << 2,    // "|" at the end: ends at the end of the address
  kRegex = 1u << 3,        // "/.../"
  kPlain = 1u << 4,        // no '*' and no '^' in the pattern
  kSinglePart = 1u << 5,   // no '*' in the pattern
};

// Bits of an option set.
enum OptionFlag : uint32_t {
  kException = 1u << 0,
  kImportant = 1u << 1,
  kMatchCase = 1u << 2,
  kThirdParty = 1u << 3,
  kFirstParty = 1u << 4,
  kPageDocument = 1u << 5,     // @@ ... $document: the whole page is allowed
  kPageElemHide = 1u << 6,     // no cosmetic hiding on the page
  kPageGenericHide = 1u << 7,  // no generic cosmetic hiding on the page
  kPageGenericBlock = 1u << 8, // no generic blocking filters on the page
  kRedirect = 1u << 9,         // blocks, and answers with a resource
  kRedirectRule = 1u << 10,    // answers with a resource when something else blocks
  kCsp = 1u << 11,
  kRemoveParam = 1u << 12,
  kIncludesDomains = 1u << 13, // domain= names at least one page domain
  kBadFilter = 1u << 14,
};
inline constexpr uint32_t kPageFlags = kPageDocument | kPageElemHide | kPageGenericHide | kPageGenericBlock;

struct NetworkOptions {
  uint32_t flags = 0;
  uint32_t types = 0;     // bit per RequestType the filter applies to
  uint16_t methods = 0;   // bit per method; 0: any
  uint16_t priority = 0;  // redirect priority
  std::string_view value; // csp policy, redirect resource, removeparam argument
  std::vector<std::string_view> domains, not_domains;  // domain= / from=
  std::vector<std::string_view> to, not_to;            // to=
  std::vector<std::string_view> denyallow;
};

struct NetworkFilter {
  std::string_view text;     // the line as written, trimmed
  std::string_view pattern;  // without "@@", anchors and options
  std::string_view options;  // the text after '$', empty when none
  bool exception = false;
  uint32_t pattern_flags = 0;
};

// False for a line that cannot be a network filter.
bool parse_network_filter(std::string_view line, NetworkFilter& out);

// False for an unknown option or a value that does not fit. `exception` tells which
// options are allowed (page options only on exceptions).
bool parse_network_options(std::string_view options, bool exception, NetworkOptions& out);

// Bit of a method name ("get", "post", ...); 0 for an unknown name.
uint16_t method_bit(std::string_view name);

}  // namespace talvo_browser::adblock::syntax
