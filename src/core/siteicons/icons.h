#pragma once
// Where a site's icon is kept: one file per host in the site-icons folder, named by a digest
// of the host with the data key mixed in, so that the folder does not list the sites visited.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::siteicons {

namespace fs = std::filesystem;

// The data directory's "site-icons".
fs::path dir();

// The host trimmed, every leading "www." removed, A-Z made small; none when the result is
// empty, longer than 199 bytes, holds anything but a-z, 0-9, "-" and ".", or holds "..".
std::optional<std::string> host_key(std::string_view host);

// folder / (32 hex digits of SHA-256(data key when loaded, "talvo site icon" and a zero
// byte, host key) + ".img"); none when the host has no key.
std::optional<fs::path> icon_path(const fs::path& folder, std::string_view host);

}  // namespace talvo_browser::core::siteicons
