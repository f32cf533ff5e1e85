#pragma once
// Matching one filter pattern against an address, and finding the tokens that an
// address must hold for a pattern to match it (the keys of the token index).

#include <cstdint>
#include <string_view>
#include <vector>

namespace talvo_browser::adblock {

// The separator '^': anything but a letter, a digit or one of "_-.%".
inline bool is_separator(unsigned char c) {
  return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '%');
}

// `pattern` holds literal characters, '*' and '^'; `flags` its syntax::PatternFlag
// anchors. `host_begin` and `host_end` bound the host inside `address`.
bool match_pattern(std::string_view pattern, uint32_t flags, std::string_view address, size_t host_begin,
                   size_t host_end);

// The same match, knowing that the pattern's token at `token_offset` lies at `token_at`
// in the address: the part of the pattern around the token is compared in place, and
// only a pattern of several parts goes on to the full search.
bool match_pattern_at_token(std::string_view pattern, uint32_t flags, size_t token_offset, std::string_view address,
                            size_t host_begin, size_t host_end, size_t token_at);

struct PatternToken {
  uint64_t hash;
  uint32_t offset;  // in the pattern; unknown for a regular expression
};
inline constexpr uint32_t kUnknownOffset = 0xffffffffu;

// The tokens that every address the pattern matches holds whole.
void pattern_tokens(std::string_view pattern, uint32_t flags, std::vector<PatternToken>& out);
// The same for a regular expression, read conservatively: only literal runs that are
// certainly bounded by literal non-token characters count.
void regex_tokens(std::string_view regex, std::vector<PatternToken>& out);

}  // namespace talvo_browser::adblock
