#pragma once
// The user's profiles: separate browsing identities, each with its own web data, history,
// bookmarks and extensions, named everywhere by its id.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

#include "core/clock.h"
#include "core/json/json.h"

namespace talvo_browser::core::profiles {

inline constexpr std::string_view kDefaultId = "default";
inline constexpr std::size_t kNameChars = 40;

// Colours of new profiles, in this order; entry 0 is the default profile's.
inline constexpr std::array<std::string_view, 8> kPalette = {
    "#5291DE", "#4DA6A1", "#5BAA6F", "#D47A4F", "#D8746D", "#E3A008", "#E8668F", "#5B6675"};

struct Profile {
  std::string id;  // "default", or "p" and a decimal number; never changes
  std::string name;
  std::string color;
  std::uint64_t created = 0;  // Unix ms; 0 for the default profile
  friend bool operator==(const Profile&, const Profile&) = default;
};

struct ProfileStore {
  std::vector<Profile> profiles;  // in creation order
  std::uint64_t next_id = 1;      // the number of the next created profile's id

  // One profile {"default", "Cá nhân", "#5291DE", 0} and next id 1.
  static ProfileStore make_default();
  friend bool operator==(const ProfileStore&, const ProfileStore&) = default;
};

// The id of the store's first profile, or "default" when it holds none.
std::string default_profile_id(const ProfileStore& store);

// True for the ids the program hands out: "default", or "p" and a decimal number without
// leading zeros. Only such an id may name a profile folder.
bool is_profile_id(std::string_view id);

// Trimmed, control characters dropped, at most 40 characters; none when nothing is left.
std::optional<std::string> clean_name(std::string_view name);

// Whether a profile folder of this id exists on disk.
using FolderExists = std::function<bool(std::string_view id)>;
// The test on the data directory's Profiles folder.
FolderExists profile_folders_on_disk(const std::filesystem::path& data_dir);

// Appends a new profile and returns a copy. Its id is the next "p<number>" that neither a
// profile of the store nor a profile folder on disk uses, so a new profile never inherits
// another one's data. A colour that is not a hex colour, or is purple, gives the palette's.
Profile create_profile(ProfileStore& store, std::string_view name, std::optional<std::string_view> color,
                       const Clock& clock, const FolderExists& folder_exists);

// Renames or recolours the first profile of the id; false when there is none.
bool update_profile(ProfileStore& store, std::string_view id, std::optional<std::string_view> name,
                    std::optional<std::string_view> color);

// {"color", "created", "id", "name"} as a JSON value, for the pages' profile lists.
json::Value profile_to_json(const Profile& profile);

// ---- profiles.json

// {"profiles": [{"id", "name", "color", "created"}...], "nextId"} in that order, pretty.
json::Result<std::string> serialize_profile_store(const ProfileStore& store);
void write_profile_store(json::Writer& out, const ProfileStore& store);

// Reads the whole text as a store. Absent "profiles" gives the default profile, absent
// "nextId" 1. A profile id that is not of the program's own form is refused: an id names
// a folder, and one read from a file must not be able to name any other.
json::Result<ProfileStore> parse_profile_store(std::string_view text);

// The table of a profile, for the store's and other readers. (The store's own table is
// the file's business: its absent keys take the default store's values, not a blank one.)
const json::Record<Profile>& json_record(const Profile*);

// data directory + "profiles.json".
std::filesystem::path profiles_file(const std::filesystem::path& data_dir);

// The store of profiles.json; the default store when the file is missing, unreadable (it
// is set aside) or lists no profile. Never writes.
ProfileStore load(const std::filesystem::path& data_dir);
ProfileStore load_from(const std::filesystem::path& file);

// Writes profiles.json; a failure is logged as an error and the run goes on.
void save(const std::filesystem::path& data_dir, const ProfileStore& store);
void save_to(const std::filesystem::path& file, const ProfileStore& store);

}  // namespace talvo_browser::core::profiles
