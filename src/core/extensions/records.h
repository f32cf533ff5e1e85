#pragma once
// A profile's installed extensions: extensions.json beside the Extensions folder that
// holds one folder per record.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/extensions/extension.h"
#include "core/json/error.h"
#include "core/result.h"

namespace talvo_browser::core::extensions {

namespace fs = std::filesystem;

struct Store {
  fs::path profile_dir;
  std::vector<Extension> list;  // in stored order
};

fs::path extensions_file(const fs::path& profile_dir);
fs::path extensions_dir(const fs::path& profile_dir);

// One folder name: not empty, no "/" or "\", not "." or "..". A record's dir must be one,
// so that its folder is always inside the Extensions folder.
bool is_plain_folder_name(std::string_view name);

// The list as extensions.json holds it. extensions.json is outside input: a record whose
// dir is not a plain folder name is dropped and a path that would leave the extension's
// folder becomes none.
json::Result<std::vector<Extension>> read_extensions(std::string_view text);
// The pretty text of the list: every record with all twelve keys.
Result<std::string> serialize_extensions(const std::vector<Extension>& list);

// The records of extensions.json whose folder still has its manifest.json (a bad file is
// set aside and the list starts empty); the file itself is not rewritten.
Store load(const fs::path& profile_dir);
bool has_manifest(const fs::path& profile_dir, const Extension& ext);
// Logs a failure (the list in memory stays as it is).
void save(const Store& store);

Extension* find_by_dir(Store& store, std::string_view dir);
// Takes the first record with this dir out of the list, deletes its folder (errors
// ignored) and saves; none, with nothing changed, when no record has the dir.
std::optional<Extension> remove(Store& store, std::string_view dir);

inline constexpr std::size_t kMaxIconBytes = 524'288;

// The icon file of a profile's extension, read afresh from disk; none when there is no
// such record or icon, or the file is too large or not a picture.
std::optional<std::string> icon_bytes(const fs::path& data_dir, std::string_view profile_id, std::string_view dir);

}  // namespace talvo_browser::core::extensions
