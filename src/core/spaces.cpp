/*
 * Edits one flat list that holds the spaces of many profiles, told apart by profile and id. The
 * entry for id 0 may be absent: reading a profile's spaces makes one up, and an update stores one
 * before changing it. Adding gathers the profile's own spaces first, then picks the id against the
 * whole list, but the name and colour against that profile alone. The sanitising pass rebuilds the
 * list under the same limits on ids and count.
 */
#include "core/spaces.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::core::spaces {
namespace {

bool same_ascii_nocase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

std::string to_upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// The pointer leads into the vector, so it must not be kept across an insertion or removal.
Space* find(std::vector<Space>& spaces, std::string_view profile, std::uint32_t id) {
  auto it = std::ranges::find_if(spaces, [&](const Space& s) { return s.id == id && s.profile == profile; });
  return it == spaces.end() ? nullptr : &*it;
}

// One more than the largest id of the whole list. Past the top of the id range (only a
// hand-edited file gets there) the smallest id that no entry uses is taken instead, so a
// new space never becomes the default space or a second owner of an id.
std::uint32_t next_space_id(const std::vector<Space>& spaces) {
  std::uint32_t largest = 0;
  for (const Space& s : spaces) largest = std::max(largest, s.id);
  if (largest < std::numeric_limits<std::uint32_t>::max()) return largest + 1;
  std::set<std::uint32_t> used;
  for (const Space& s : spaces) used.insert(s.id);
  // Starts at 1 because 0 marks a default space: with ids 1, 2 and 4294967295 stored, the result
  // is 3.
  std::uint32_t id = 1;
  while (used.contains(id)) ++id;
  return id;
}

}  // namespace

Space default_space() { return Space{}; }

std::string clean_name(std::string_view name) {
  const std::string kept = text::drop_controls(unicode::trim_white_space(name), kNameChars);
  // Dropping control characters or cutting to the limit can expose white space at an end, which
  // the first trim could not see.
  return std::string(unicode::trim_white_space(kept));
}

bool is_hex_color(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  return std::all_of(text.begin() + 1, text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}

std::vector<Space> spaces_of_profile(const std::vector<Space>& spaces, std::string_view profile) {
  std::vector<Space> out;
  auto stored_default =
      std::ranges::find_if(spaces, [&](const Space& s) { return s.id == 0 && s.profile == profile; });
  if (stored_default != spaces.end()) {
    out.push_back(*stored_default);
  } else {
    out.push_back(default_space());
    out.back().profile = std::string(profile);
  }
  for (const Space& s : spaces)
    if (s.id != 0 && s.profile == profile) out.push_back(s);
  return out;
}

Added add_space(std::vector<Space>& spaces, std::string_view profile, std::string_view name) {
  const std::vector<Space> own = spaces_of_profile(spaces, profile);
  // The default space is counted in `own`, so a profile with eight extras has size 9 and is
  // refused, while one with seven has size 8 and gets its last.
  if (own.size() > kMaxExtraSpaces) return {};
  const std::uint32_t id = next_space_id(spaces);

  std::string chosen = clean_name(name);
  if (chosen.empty()) {
    // With "Space 2" and "Space 4" taken, this settles on "Space 3". A name the caller supplied is
    // not compared with the others.
    for (std::uint64_t n = 2;; ++n) {
      std::string candidate = "Space " + std::to_string(n);
      if (std::ranges::none_of(own, [&](const Space& s) { return s.name == candidate; })) {
        chosen = std::move(candidate);
        break;
      }
    }
  }

  std::string color;
  for (std::size_t i = 1; i < kPalette.size() && color.empty(); ++i) {
    if (std::ranges::none_of(own, [&](const Space& s) { return same_ascii_nocase(s.color, kPalette[i]); }))
      color = kPalette[i];
  }
  // All seven colours are in use, so one repeats. The remainder keeps the index within 1 to 7: id
  // 9 gives 1 + 9 % 7 = 3.
  if (color.empty()) color = kPalette[1 + id % 7];

  spaces.push_back(Space{id, std::string(profile), std::move(chosen), std::move(color)});
  return {true, id};
}

bool space_exists(const std::vector<Space>& spaces, std::string_view profile, std::uint32_t id) {
  if (id == 0) return true;
  return std::ranges::any_of(spaces, [&](const Space& s) { return s.id == id && s.profile == profile; });
}

bool update_space(std::vector<Space>& spaces, std::string_view profile, std::uint32_t id,
                  std::optional<std::string_view> name, std::optional<std::string_view> color) {
  Space* space = find(spaces, profile, id);
  if (space == nullptr) {
    if (id != 0) return false;
    Space entry = default_space();
    entry.profile = std::string(profile);
    spaces.push_back(std::move(entry));
    // Taken after the insertion, which may have moved the whole vector.
    space = &spaces.back();
  }
  if (name) {
    std::string cleaned = clean_name(*name);
    if (!cleaned.empty()) space->name = std::move(cleaned);
  }
  if (color && is_hex_color(*color)) space->color = to_upper_ascii(*color);
  return true;
}

void dedupe_spaces(std::vector<Space>& spaces) {
  std::vector<Space> kept;
  kept.reserve(spaces.size());
  std::set<std::pair<std::string, std::uint32_t>> pairs;
  std::map<std::string, std::size_t, std::less<>> extra_per_profile;
  for (Space& s : spaces) {
    if (s.profile.empty()) continue;
    if (pairs.contains({s.profile, s.id})) continue;
    // Tested before the pair is recorded and counted, so refused entries use up no place and the
    // earliest eight stay.
    if (s.id != 0 && extra_per_profile[s.profile] >= kMaxExtraSpaces) continue;
    pairs.insert({s.profile, s.id});
    if (s.id != 0) ++extra_per_profile[s.profile];
    s.name = clean_name(s.name);
    // A nameless space 3 becomes "Space 4", as the default space counts as the first. Widening to
    // 64 bits keeps the largest id from wrapping round to 0.
    if (s.name.empty()) s.name = s.id != 0 ? "Space " + std::to_string(std::uint64_t{s.id} + 1) : "Chung";
    if (!is_hex_color(s.color)) s.color = kPalette[0];
    kept.push_back(std::move(s));
  }
  // Ids must also differ between profiles: when two profiles both hold id 3, the earlier entry
  // stays. This runs after the per-profile count, so an entry dropped here has still used one of
  // its profile's eight places.
  std::set<std::uint32_t> seen;
  std::erase_if(kept, [&](const Space& s) { return s.id != 0 && !seen.insert(s.id).second; });
  spaces = std::move(kept);
}

}  // namespace talvo_browser::core::spaces
