/*
 * Builds the default lists of the settings record and finds a key's index from its name. The lists
 * are made afresh on each call from the filter catalogue and the side app presets, while the
 * lookup uses a table filled at compile time from kKeyNames.
 */
#include "core/settings/settings.h"

#include "core/filters/catalogue.h"
#include "core/settings/keys.h"
#include "core/sideapps.h"

namespace talvo_browser::core::settings {

std::string_view display_name(GlassEffect effect) {
  // Indexed by the enumerator's value, so the order must follow the declaration of GlassEffect.
  static constexpr std::array<std::string_view, 5> kNames = {"Auto", "Acrylic", "Mica", "Blur", "None"};
  return kNames[static_cast<std::size_t>(effect)];
}

std::vector<std::string> default_filter_lists() {
  std::vector<std::string> ids;
  for (const filters::FilterList& list : filters::kCatalogue)
    if (list.default_on) ids.emplace_back(list.id);
  return ids;
}

std::vector<SideApp> default_side_apps() {
  std::vector<SideApp> apps;
  for (std::string_view id : {"messenger", "zalo", "telegram", "spotify"}) {
    // An id without a preset is skipped, so the list can be shorter than four.
    if (auto p = sideapps::preset(id))
      apps.push_back(SideApp{std::string(p->id), std::string(p->name), std::string(p->url)});
  }
  return apps;
}

namespace {

// Key names are 5 to 22 bytes long; the index of every name, grouped by length, so that a
// lookup compares the key with the few names of its own length only.
struct KeysByLength {
  static constexpr std::size_t kMaxLength = 22;
  std::array<std::array<std::uint8_t, 12>, kMaxLength + 1> index{};
  std::array<std::uint8_t, kMaxLength + 1> count{};

  // Runs at compile time, where a thirteenth name of one length would overrun its row and stop the
  // build.
  constexpr KeysByLength() {
    for (std::size_t i = 0; i < kKeyCount; ++i) {
      std::size_t n = kKeyNames[i].size();
      index[n][count[n]++] = static_cast<std::uint8_t>(i);
    }
  }
};

constexpr KeysByLength kKeysByLength;

}  // namespace

std::size_t settings_key_index(std::string_view key) {
  // The length is used as an index below, so longer keys must leave first.
  if (key.size() > KeysByLength::kMaxLength) return kUnknownKey;
  const auto& candidates = kKeysByLength.index[key.size()];
  for (std::size_t i = 0; i < kKeysByLength.count[key.size()]; ++i)
    if (kKeyNames[candidates[i]] == key) return candidates[i];
  return kUnknownKey;
}

}  // namespace talvo_browser::core::settings
