#pragma once
// Where a site's icon is kept: one file per host in the site-icons folder, named by a digest
// of the host with the data key mixed in, so that the folder does not list the sites visited.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http/client.h"

namespace talvo_browser::core::siteicons {

namespace fs = std::filesystem;

// The data directory's "site-icons".
fs::path dir(const fs::path& data_dir);

// The host trimmed, every leading "www." removed, A-Z made small; none when the result is
// empty, longer than 199 bytes, holds anything but a-z, 0-9, "-" and ".", or holds "..".
std::optional<std::string> host_key(std::string_view host);

// folder / (32 hex digits of SHA-256(data key when loaded, "talvo site icon" and a zero
// byte, host key) + ".img"); none when the host has no key.
std::optional<fs::path> icon_path(const fs::path& folder, std::string_view host);

// The most an icon may hold, and the most a stored file may hold with its encryption.
inline constexpr std::size_t kMaxIconBytes = 524288;
inline constexpr std::size_t kMaxIconFileBytes = 524352;
// A fetched body shorter than this is no icon worth keeping (error pages, tracking pixels).
inline constexpr std::size_t kMinFetchedBytes = 65;

// The host's icon, decrypted, when it is an accepted picture. Only a regular file in the
// folder is read (never through a link), at most kMaxIconFileBytes.
std::optional<std::string> load(const fs::path& folder, std::string_view host);

// Writes the icon over any earlier one, encrypted, through a temporary file; nothing happens
// for a host without a key, bytes that are not an accepted picture, or more than
// kMaxIconBytes. Errors are ignored.
void store(const fs::path& folder, std::string_view host, std::string_view bytes);

// Fetches the icons of the hosts that have none yet with the client ("https://{host}/
// apple-touch-icon.png", then "/favicon.ico"); the first accepted picture ends a host.
// Returns how many were stored.
std::uint32_t fetch(const fs::path& folder, const std::vector<std::string>& hosts, const http::Client& client);

// The fetch's client: the program's agent with 5 seconds, redirects on https only.
http::Client fetch_agent();

// Thread body: the fetch with the program's client, then `done`.
void fetch_thread(const fs::path& folder, const std::vector<std::string>& hosts, const std::function<void()>& done);

// Converts the plain "<host>.img" files of the older layout into the current form and
// removes them; returns how many were removed. Files already named by a digest stay.
std::uint32_t migrate_legacy(const fs::path& folder);

// Deletes every file of the folder (clearing browsing data); true when none is left, or there
// was no folder.
bool delete_all(const fs::path& folder);

}  // namespace talvo_browser::core::siteicons
