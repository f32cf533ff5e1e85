#pragma once
// The icon addresses that view models give the program's pages: paths on the page's own
// origin, answered by the internal scheme server.
//
//   /favicon/<tab or web view id>?v=<icon version>
//   /site-icon/<host>
//   /ext-icon/<profile key>/<extension folder>?v=<icon stamp>
//
// Every text put into a segment is percent-encoded (all but ASCII letters, digits and
// "-._~"), so a host, profile key or folder name can neither add a segment nor start the
// query or fragment; the server decodes each segment once.

#include <cstdint>
#include <string>
#include <string_view>

namespace talvo_browser::win::sys {

std::string favicon_path(std::uint64_t id, std::uint32_t version);
std::string site_icon_path(std::string_view host);
std::string ext_icon_path(std::string_view profile_key, std::string_view folder, std::uint64_t stamp);

// One path segment: every byte but A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%XX".
std::string encode_path_segment(std::string_view text);

}  // namespace talvo_browser::win::sys
