#pragma once
// What the rest of the browser asks about hosts: the host of an address, its registrable
// domain (through the public suffix list built into libpsl) and whether two hosts are of
// the same site.

#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::url {

// The host of an address as the URL parser writes it (lower case; an IPv6 host in
// brackets; no port). nullopt when the address does not parse on its own or has no host or
// an empty one ("file:///x").
std::optional<std::string> host_of(std::string_view address);

// The registrable domain (eTLD+1) of a host in the parser's form: "example.co.uk" for
// "www.example.co.uk". nullopt for IP addresses, for a public suffix itself ("co.uk",
// "localhost") and for the empty host. A trailing dot is kept ("example.com." stays apart
// from "example.com").
std::optional<std::string> registrable_domain(std::string_view host);

// Whether two hosts are of the same site: the same registrable domain, or, when either has
// none, the same host (compared without regard to ASCII case).
bool same_site(std::string_view host_a, std::string_view host_b);

// Whether two hosts in the parser's form read alike: their Unicode forms have the same
// confusable skeleton (Unicode TR #39), as "xn--tlvo-…" (with a Cyrillic "а") and "talvo".
// A host that does not decode reads like nothing.
bool looks_alike(std::string_view host_a, std::string_view host_b);

// Whether the host ends in a suffix that the public suffix list names, not only by its
// catch-all rule ("example.com" yes, "printer.lan" no).
bool has_known_public_suffix(std::string_view host);

}  // namespace talvo_browser::url
