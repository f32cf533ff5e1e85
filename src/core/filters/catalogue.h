#pragma once
// The catalogue of downloadable filter lists, in its fixed order. The settings take their
// default `filterLists` from it and keep only its ids.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace talvo_browser::core::filters {

enum class ListKind : std::uint8_t { Ads, Privacy, Cookies, Regional, Annoyances };

struct FilterList {
  std::string_view id;
  ListKind kind;
  bool default_on;
  // What the settings page shows and where the list is downloaded from; the filter
  // updater fills them in with its download addresses.
  std::string_view title = {};
  std::string_view url = {};
};

inline constexpr std::array<FilterList, 8> kCatalogue = {{
    {"easylist", ListKind::Ads, true},
    {"easyprivacy", ListKind::Privacy, true},
    {"quintor", ListKind::Ads, true},
    {"ublock", ListKind::Ads, true},
    {"ublock-privacy", ListKind::Privacy, true},
    {"abpvn", ListKind::Regional, true},
    {"easylist-cookie", ListKind::Cookies, true},
    {"drovel-annoyance", ListKind::Annoyances, false},
}};

// The catalogue entry with exactly this id.
constexpr std::optional<FilterList> catalogue_entry(std::string_view id) {
  for (const FilterList& list : kCatalogue)
    if (list.id == id) return list;
  return std::nullopt;
}

}  // namespace talvo_browser::core::filters
