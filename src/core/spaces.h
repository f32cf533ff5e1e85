#pragma once
// Spaces: named, coloured subdivisions of a profile's tabs. The list lives in the settings
// (`spaces`); these operations edit the list the caller hands in and never save anything.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvo_browser::core::spaces {

// The colours of tab groups and spaces, in this order. Entry 0 is the colour of every
// profile's default space; new spaces take theirs from entries 1 to 7.
inline constexpr std::array<std::string_view, 8> kPalette = {
    "#8A94A6", "#5291DE", "#4DA6A1", "#5BAA6F", "#E3A008", "#D47A4F", "#D8746D", "#E8668F"};

// A profile has its default space (id 0) and at most this many others.
inline constexpr std::size_t kMaxExtraSpaces = 8;
inline constexpr std::size_t kNameChars = 32;

struct Space {
  std::uint32_t id = 0;  // 0 is the profile's default space; other ids are unique in the list
  std::string profile;
  std::string name = "Chung";
  std::string color = std::string(kPalette[0]);

  friend bool operator==(const Space&, const Space&) = default;
};

// {id 0, no profile, "Chung", "#8A94A6"}; also the default of a stored space's missing keys.
Space default_space();

// Trimmed, control characters dropped, at most 32 characters, trimmed again; may be empty.
std::string clean_name(std::string_view name);

// "#" and six hexadecimal digits, either case.
bool is_hex_color(std::string_view text);

// The profile's spaces: its default space first (its stored id-0 entry, or the built-in
// one), then its other entries in list order.
std::vector<Space> spaces_of_profile(const std::vector<Space>& spaces, std::string_view profile);

struct Added {
  bool added = false;
  std::uint32_t id = 0;
  friend bool operator==(const Added&, const Added&) = default;
};

// Appends a new space to the profile; {false, 0} when it already has 9. An empty (cleaned)
// name gives "Space N" with the smallest N from 2 that the profile does not use.
Added add_space(std::vector<Space>& spaces, std::string_view profile, std::string_view name);

// True for id 0 (every profile has its default space) and for a stored (profile, id).
bool space_exists(const std::vector<Space>& spaces, std::string_view profile, std::uint32_t id);

// Renames and recolours a space; false when it does not exist. Editing the default space
// first stores an entry for it. A name that cleans to nothing and a colour that is not a hex
// colour are ignored; a colour is stored in upper case.
bool update_space(std::vector<Space>& spaces, std::string_view profile, std::uint32_t id,
                  std::optional<std::string_view> name, std::optional<std::string_view> color);

// The sanitising step of the settings: drops entries without a profile, repeated
// (profile, id) pairs, a profile's entries beyond its 8th non-default one and non-default ids
// used twice; cleans names and colours of what stays.
void dedupe_spaces(std::vector<Space>& spaces);

}  // namespace talvo_browser::core::spaces
