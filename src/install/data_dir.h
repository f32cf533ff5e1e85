#pragma once
// The browser's data directory as the uninstaller sees it: how much it holds, and removing
// exactly what the browser put there.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace talvo_browser::install {

namespace fs = std::filesystem;

// A name the data directory is made of: its fixed files and folders (core::paths), and
// beside each file what its writers leave: "<name>.tmp", "<stem>.tmp", and the set-aside
// copies "<name or stem>.bad" and "<name or stem>.<n>.bad".
bool is_data_dir_name(std::string_view name);

// Removes those names from the folder, then the folder when that left it empty. The folder
// may be shared with other programs, so inside the browser's own folders only the names the
// browser makes there go (the log files; the profile folders, each whole; the filter lists
// and the engine cache; thumbnails, site icons and update staging folders by the names their
// stores give them), then each folder when that left it empty; the web engine's folder is all
// the browser's and goes whole. A link is removed itself, never followed. Whatever else the
// folders hold stays. Nothing at all is removed when the folder is a symbolic link, is not a
// folder, or is the home folder or holds it (the root included). True when none of the
// browser's names is left; a folder that does not exist counts.
bool remove_data_dir(const fs::path& dir, const fs::path& home);

// The total size in bytes of the files in the folder, at `depth` below the data directory:
// a symbolic link counts 0 and is not followed; a folder is counted with its contents while
// the depth is at most 23, and counts 0 from depth 24 on; what cannot be listed or read
// counts 0.
std::uint64_t dir_size(const fs::path& folder, int depth = 0);

}  // namespace talvo_browser::install
