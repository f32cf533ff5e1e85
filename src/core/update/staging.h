#pragma once
// The file side of the self-updater: a checked release downloaded into its staging folder,
// each file bounded by its signed size and proven by its signed SHA-256; the staged files
// swapped into the install folder with every replaced file kept as "{name}.{ms}.old" and a
// rollback when any step fails; and the clean-up of what earlier updates left behind.
//
// The apply and the clean-up take one lock of the process, and the clean-up leaves alone the
// ".new" and ".old" files this process's apply made: the two run on their own threads, and a
// clean-up running beside an apply would otherwise delete a file the apply is renaming or
// the ".old" file its rollback needs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/http/client.h"
#include "core/result.h"
#include "core/update/manifest.h"

namespace talvo_browser::core::update {

namespace fs = std::filesystem;

// The file's SHA-256 as 64 lower-case hexadecimal digits, read in 64 KiB pieces; a symbolic
// link is not followed (it is an error).
Result<std::string> file_sha256(const fs::path& path);

// (bytes received so far, bytes of the whole release)
using Progress = std::function<void(std::uint64_t received, std::uint64_t total)>;

// Stages every file of the manifest under staging_root/<version triple>, in manifest order,
// reusing a staged file whose digest already matches. Returns the staging folder. A failed
// file leaves no ".part" behind; the files staged before it stay for the next attempt.
Result<fs::path> download_files(const http::Client& client, const Manifest& manifest, const fs::path& staging_root,
                                const Progress& progress);

// Called just before a staged copy takes its target's name (tests make the step fail).
using SwapHook = std::function<void(const fs::path& target)>;

// Swaps the staged files into the install folder. `ms` is the Unix time in milliseconds that
// names the ".old" files; `reference` the version running (or already installed): a manifest
// that is not newer is refused, so a replayed old manifest never takes the program back.
// Either every file is swapped or the folder is left as it was.
Result<void> apply_update(const fs::path& staging, const Manifest& manifest, const fs::path& install_dir,
                          std::int64_t ms, std::string_view reference, const SwapHook& before_swap_for_testing = {});

// "{name}.{digits}.old", "{name}.new" or "{name}.part" where {name} passes the file-name rule.
bool is_leftover_name(std::string_view name);

// Deletes the leftover files (regular files only) of the install folder and every staging
// folder whose version is not newer than the running one. Returns how many it removed; every
// failure is passed over.
std::uint64_t cleanup(const fs::path& install_dir, const fs::path& staging_root, std::string_view running_version);

}  // namespace talvo_browser::core::update
