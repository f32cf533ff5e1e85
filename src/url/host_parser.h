#pragma once
// The host parser behind Url::parse: domains (through IDNA), IPv4 in all its number forms,
// IPv6, and the opaque hosts of non-special schemes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace talvo_browser::url::detail {

// Parses `input` as the host of a special (or, with special false, non-special) URL and
// appends its serialisation to `out`. Returns the kind of host, or nullopt when `input` is
// not a valid host (then `out` may hold a partial write that the caller drops).
std::optional<HostType> parse_host(std::string_view input, bool special, std::string& out);

// Whether an ASCII domain's last label is a number (then it must be an IPv4 address).
bool ends_in_a_number(std::string_view domain);

// IPv4 of dotted decimal, octal, hexadecimal or fewer-part forms; nullopt when invalid.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);

void append_ipv4(std::string& out, std::uint32_t address);
void append_ipv6(std::string& out, const std::array<std::uint16_t, 8>& pieces);

// Domain to ASCII: UTS #46 ToASCII with the options the web uses (no hyphen or DNS length
// checks), refusing an empty result and forbidden domain code points. `domain` is UTF-8;
// the result is appended to `out` (nothing is appended on failure).
bool domain_to_ascii(std::string_view domain, std::string& out);

// An ASCII domain (the parser's form) as its reader sees it: UTS #46 ToUnicode, Punycode
// labels decoded. Nothing when a label does not decode.
std::optional<std::string> domain_to_unicode(std::string_view domain);

}  // namespace talvo_browser::url::detail
