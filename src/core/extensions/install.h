#pragma once
// The steps of installing an extension into a profile that need no engine: the staging of the
// package in the profile's Extensions folder (slow, for a worker thread), the folder name the
// extension gets, which installed record it replaces, the order of the list, which records
// the engine still has to load, and the toolbar's entries.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "core/extensions/extension.h"
#include "core/json/value.h"
#include "core/result.h"

namespace talvo_browser::core::extensions {

namespace fs = std::filesystem;

// What is installed: the bytes of a package from the store (which must be signed by that
// extension's own key), of a package the user chose, or an unpacked folder.
struct StoreBytes {
  std::string bytes;
  std::string id;
};
struct PackageBytes {
  std::string bytes;
};
struct UnpackedFolder {
  fs::path path;
};
using PackageSource = std::variant<StoreBytes, PackageBytes, UnpackedFolder>;

// A package unpacked into its staging folder, ready for the UI thread to move into place.
struct Staged {
  fs::path root;     // the profile's Extensions folder
  fs::path staging;  // root/.installing-{now}
  std::uint64_t now = 0;
  Extension record;
};

// Creates the profile's Extensions folder and unpacks the source into a fresh staging folder
// inside it; on failure nothing is left behind.
Result<Staged> stage(const fs::path& profile_dir, const PackageSource& source, std::uint64_t now_ms);

// The record's folder: its id when that is a valid extension id, else its name as
// lower-case ASCII words joined by "-" (at most 40 characters, "tien-ich" when none), then
// "-" and the low 32 bits of `now_ms` in 8 hexadecimal digits.
std::string folder_name(const Extension& record, std::uint64_t now_ms);

// The installed record the new one replaces, by position: with a valid id the same id or
// folder; without, the same folder, or a record without a valid id and of the same name.
std::optional<std::size_t> replaced_record(const std::vector<Extension>& list, const Extension& record);

// Renames one folder to another (fs::rename; tests make it fail).
using RenameFolder = std::function<std::error_code(const fs::path& from, const fs::path& to)>;
std::error_code rename_folder(const fs::path& from, const fs::path& to);

// Moves the staging folder to `target`. The folders in the way (the replaced record's and
// whatever holds the target's name) are first moved aside and deleted only once the staging
// folder is in place; when that fails they are put back, the staging folder is deleted and
// the error is "không ghi được tiện ích vào thư mục dữ liệu: {error}".
Result<void> move_into_place(const Staged& staged, const fs::path& target, const std::optional<fs::path>& replaced,
                             const RenameFolder& rename = rename_folder);

// Orders the list by name folded to small letters (Unicode), then byte by byte; stable.
void sort_by_name(std::vector<Extension>& list);

// The enabled records the engine does not hold yet (no id, or an id it did not report), in
// list order: their folder name and folder.
std::vector<std::pair<std::string, fs::path>> folders_to_load(const std::vector<Extension>& list,
                                                              const std::set<std::string, std::less<>>& loaded_ids,
                                                              const fs::path& profile_dir);

// The address of an extension's icon on the pages' origin (profile, folder, stamp).
using IconAddress = std::function<std::string(std::string_view profile, std::string_view dir, std::uint64_t stamp)>;

// The toolbar's entries, one per enabled record in list order. Its popup and options pages
// open at an address holding the id, so they count only once the id is known.
json::Value list_json(std::span<const Extension> list, std::string_view profile, const IconAddress& icon_address);

}  // namespace talvo_browser::core::extensions
