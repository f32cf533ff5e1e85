#include "core/profiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/spaces.h"
#include "core/text.h"

namespace talvo_browser::core::profiles {
namespace {

// A purple accent is kept for the program's own look; profiles may not take one.
bool is_purple(std::string_view color) {
  if (!spaces::is_hex_color(color)) return false;
  auto component = [&](std::size_t at) {
    unsigned value = 0;
    std::from_chars(color.data() + at, color.data() + at + 2, value, 16);
    return static_cast<float>(value) / 255.0f;
  };
  const float r = component(1), g = component(3), b = component(5);
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  const float chroma = max - min;
  if (chroma < 0.08f) return false;
  float hue;
  if (r == max)
    hue = std::fmod((g - b) / chroma, 6.0f);
  else if (g == max)
    hue = (b - r) / chroma + 2.0f;
  else
    hue = (r - g) / chroma + 4.0f;
  float degrees = hue * 60.0f;
  if (degrees < 0) degrees += 360.0f;
  return degrees >= 255.0f && degrees <= 325.0f;
}

bool acceptable_color(std::optional<std::string_view> color) {
  return color && spaces::is_hex_color(*color) && !is_purple(*color);
}

}  // namespace

ProfileStore ProfileStore::make_default() {
  return ProfileStore{{Profile{std::string(kDefaultId), "Cá nhân", std::string(kPalette[0]), 0}}, 1};
}

std::string default_profile_id(const ProfileStore& store) {
  return store.profiles.empty() ? std::string(kDefaultId) : store.profiles.front().id;
}

bool is_profile_id(std::string_view id) {
  if (id == kDefaultId) return true;
  if (id.size() < 2 || id[0] != 'p') return false;
  const std::string_view digits = id.substr(1);
  if (digits.size() > 1 && digits[0] == '0') return false;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size();
}

std::optional<std::string> clean_name(std::string_view name) {
  std::string cleaned = text::drop_controls(text::trim(name), kNameChars);
  if (cleaned.empty()) return std::nullopt;
  return cleaned;
}

Profile create_profile(ProfileStore& store, std::string_view name, std::optional<std::string_view> color,
                       const Clock& clock, const FolderExists& folder_exists) {
  auto taken = [&](const std::string& id) {
    return std::ranges::any_of(store.profiles, [&](const Profile& p) { return p.id == id; }) ||
           (folder_exists && folder_exists(id));
  };
  std::string id;
  do {
    id = "p" + std::to_string(store.next_id);
    ++store.next_id;
  } while (taken(id));

  const std::size_t count = store.profiles.size();
  Profile profile;
  profile.id = std::move(id);
  profile.color = acceptable_color(color) ? std::string(*color) : std::string(kPalette[count % kPalette.size()]);
  profile.name = clean_name(name).value_or("Hồ sơ " + std::to_string(count + 1));
  const std::int64_t now = clock.now_ms();
  profile.created = now < 0 ? 0 : static_cast<std::uint64_t>(now);
  store.profiles.push_back(profile);
  return profile;
}

bool update_profile(ProfileStore& store, std::string_view id, std::optional<std::string_view> name,
                    std::optional<std::string_view> color) {
  auto it = std::ranges::find(store.profiles, id, &Profile::id);
  if (it == store.profiles.end()) return false;
  if (name)
    if (std::optional<std::string> cleaned = clean_name(*name)) it->name = std::move(*cleaned);
  if (acceptable_color(color)) it->color = std::string(*color);
  return true;
}

nlohmann::json profile_to_json(const Profile& profile) {
  return {{"id", profile.id}, {"name", profile.name}, {"color", profile.color}, {"created", profile.created}};
}

}  // namespace talvo_browser::core::profiles
