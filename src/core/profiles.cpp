/*
 * Keeps the list of profiles in memory and moves it to and from profiles.json. Callers load a
 * store, change it with create_profile() or update_profile(), and must save it themselves, as
 * neither writes to disk. Ids are the delicate part because they name folders: create_profile()
 * makes them, is_profile_id() defines their form, and the JSON codec applies that test to every id
 * read. Loading always ends with at least one profile.
 */
#include "core/profiles.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "core/log/log.h"
#include "core/paths/paths.h"
#include "core/paths/store.h"
#include "core/settings/sanitize.h"
#include "core/spaces.h"
#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::core::profiles {
namespace {

// No colour at all is also unacceptable. create_profile() then picks from the palette, while
// update_profile() keeps the old colour.
bool acceptable_color(std::optional<std::string_view> color) {
  return color && spaces::is_hex_color(*color) && !settings::is_purple(*color);
}

}  // namespace

ProfileStore ProfileStore::make_default() {
  return ProfileStore{{Profile{std::string(kDefaultId), "Cá nhân", std::string(kPalette[0]), 0}}, 1};
}

std::string default_profile_id(const ProfileStore& store) {
  return store.profiles.empty() ? std::string(kDefaultId) : store.profiles.front().id;
}

// The text must start with p and be a number that fits 64 bits, so no path separator or dot can
// get through. "p7" and "p0" pass; "p", "p07", "p-1" and "p7x" do not.
bool is_profile_id(std::string_view id) {
  if (id == kDefaultId) return true;
  if (id.size() < 2 || id[0] != 'p') return false;
  const std::string_view digits = id.substr(1);
  // Keeps one spelling for each number, so p7 and p07 cannot be two profiles.
  if (digits.size() > 1 && digits[0] == '0') return false;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character that is no digit, so the end must be checked as well
  // as the error, which covers overflow.
  return ec == std::errc() && end == digits.data() + digits.size();
}

std::optional<std::string> clean_name(std::string_view name) {
  // A name made only of white space or control characters ends up empty and counts as no name.
  std::string cleaned = text::drop_controls(unicode::trim_white_space(name), kNameChars);
  if (cleaned.empty()) return std::nullopt;
  return cleaned;
}

FolderExists profile_folders_on_disk(const std::filesystem::path& data_dir) {
  // The directory is captured by value, so the returned function may outlive the argument.
  return [data_dir](std::string_view id) {
    std::error_code ec;
    // A folder that cannot be looked at counts as taken: better a skipped id than a
    // profile that inherits someone's data.
    const bool exists = std::filesystem::exists(paths::profile_dir(data_dir, id), ec);
    return exists || ec;
  };
}

// Changes the store in memory only; the caller saves it, which also keeps the advanced next_id.
Profile create_profile(ProfileStore& store, std::string_view name, std::optional<std::string_view> color,
                       const Clock& clock, const FolderExists& folder_exists) {
  // An empty folder_exists is allowed and leaves only the check against the store.
  auto taken = [&](const std::string& id) {
    return std::ranges::any_of(store.profiles, [&](const Profile& p) { return p.id == id; }) ||
           (folder_exists && folder_exists(id));
  };
  std::string id;
  do {
    id = "p" + std::to_string(store.next_id);
    // Advanced on refused ids too, so the loop moves on and a number is not offered twice. With
    // next_id 3 and a p3 folder on disk, the profile becomes p4 and next_id 5.
    ++store.next_id;
  } while (taken(id));

  // Taken before the append, so it counts the existing profiles. With one profile, the new one
  // gets palette entry 1 and the fallback name "Hồ sơ 2"; with eight, the colour wraps to entry 0.
  const std::size_t count = store.profiles.size();
  Profile profile;
  profile.id = std::move(id);
  profile.color = acceptable_color(color) ? std::string(*color) : std::string(kPalette[count % kPalette.size()]);
  profile.name = clean_name(name).value_or("Hồ sơ " + std::to_string(count + 1));
  const std::int64_t now = clock.now_ms();
  // A clock before 1970 gives 0 instead of wrapping to a huge unsigned number.
  profile.created = now < 0 ? 0 : static_cast<std::uint64_t>(now);
  store.profiles.push_back(profile);
  return profile;
}

// An absent or unusable name or colour leaves that field as it was, and the result is still true:
// it tells that the profile was found, not that anything changed.
bool update_profile(ProfileStore& store, std::string_view id, std::optional<std::string_view> name,
                    std::optional<std::string_view> color) {
  auto it = std::ranges::find(store.profiles, id, &Profile::id);
  if (it == store.profiles.end()) return false;
  if (name)
    if (std::optional<std::string> cleaned = clean_name(*name)) it->name = std::move(*cleaned);
  if (acceptable_color(color)) it->color = std::string(*color);
  return true;
}

json::Value profile_to_json(const Profile& profile) {
  return {{"id", profile.id}, {"name", profile.name}, {"color", profile.color}, {"created", profile.created}};
}

// ---- profiles.json

namespace {

// A profile id names its folder: read only in the forms the program makes.
struct ProfileIdCodec {
  using Text = json::Codec<std::string>;
  static constexpr std::string_view kExpected = Text::kExpected;
  // A failed read passes through unchanged; only a string that was read is tested. The three
  // readers below share this, so no form of input skips the test.
  static json::Result<std::string> checked(json::Result<std::string> id) {
    if (id && !is_profile_id(*id)) return std::unexpected(json::invalid_value(json::describe_string(*id), "a profile id"));
    return id;
  }
  static json::Result<std::string> from_text(json::Reader& r, std::string_view expected) {
    auto id = checked(Text::from_text(r, expected));
    // Only this form has a reader at hand, so only here is the error handed to it for placing.
    if (!id) return std::unexpected(r.placed(std::move(id).error()));
    return id;
  }
  static json::Result<std::string> from_content(const json::Content& c, json::Words w, std::string_view expected) {
    return checked(Text::from_content(c, w, expected));
  }
  static json::Result<std::string> from_value(const json::Value& v, json::Words w, std::string_view expected) {
    return checked(Text::from_value(v, w, expected));
  }
  // Written without a test: ids in a store come from the default, create_profile() or a checked
  // read.
  static void write(json::Writer& w, const std::string& id) { w.string(id); }
};

}  // namespace

const json::Record<Profile>& json_record(const Profile*) {
  // A profile without id, name or color is refused, and with it the whole file; a missing created
  // stays 0.
  static const json::Record<Profile> record("struct Profile", {
      json::required<&Profile::id, ProfileIdCodec>("id"),
      json::required<&Profile::name>("name"),
      json::required<&Profile::color>("color"),
      json::with_default<&Profile::created>("created"),
  });
  return record;
}

namespace {

const json::Record<ProfileStore>& store_record() {
  static const json::Record<ProfileStore> record("struct ProfileStore", {
      json::with_default<&ProfileStore::profiles>("profiles"),
      json::with_default<&ProfileStore::next_id>("nextId"),
  });
  return record;
}

}  // namespace

json::Result<ProfileStore> parse_profile_store(std::string_view text) {
  json::Reader in(text);
  // Reading starts from the default store and replaces only the members present: {"nextId": 5}
  // gives the default profile with next id 5.
  ProfileStore store = ProfileStore::make_default();
  if (auto read = store_record().read_text(in, store); !read) return std::unexpected(std::move(read).error());
  if (auto end = in.finish(); !end) return std::unexpected(std::move(end).error());
  return store;
}

// Used for both saving and serialize_profile_store(), so the two cannot differ in members or
// order.
void write_profile_store(json::Writer& w, const ProfileStore& store) { store_record().write(w, store); }

json::Result<std::string> serialize_profile_store(const ProfileStore& store) {
  json::Writer w(json::Style::Pretty);
  write_profile_store(w, store);
  return std::move(w).finish();
}

std::filesystem::path profiles_file(const std::filesystem::path& data_dir) { return data_dir / paths::kProfilesFile; }

ProfileStore load(const std::filesystem::path& data_dir) { return load_from(profiles_file(data_dir)); }

ProfileStore load_from(const std::filesystem::path& file) {
  ProfileStore store = paths::load_json(file, parse_profile_store, ProfileStore::make_default());
  // {"profiles": []} parses without error, so it is caught here and the file is not set aside. The
  // nextId read with it is dropped too, and numbering restarts at 1.
  if (store.profiles.empty()) return ProfileStore::make_default();
  return store;
}

void save(const std::filesystem::path& data_dir, const ProfileStore& store) { save_to(profiles_file(data_dir), store); }

// Returns nothing, so a caller cannot tell that a save failed; the store in memory is unaffected.
void save_to(const std::filesystem::path& file, const ProfileStore& store) {
  if (auto saved = paths::save_json(file, store, write_profile_store); !saved)
    log::error("talvo_browser::core::profiles", "lưu hồ sơ thất bại: {}", saved.error().chain_form());
}

}  // namespace talvo_browser::core::profiles
