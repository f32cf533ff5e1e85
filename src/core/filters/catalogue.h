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
  std::string_view title;  // what the settings page shows
  std::string_view url;    // where the list is downloaded from (https only)
};

inline constexpr std::array<FilterList, 8> kCatalogue = {{
    {"easylist", ListKind::Ads, true, "EasyList", "https://easylist.to/easylist/easylist.txt"},
    {"easyprivacy", ListKind::Privacy, true, "EasyPrivacy", "https://easylist.to/easylist/easyprivacy.txt"},
    {"quintor", ListKind::Ads, true, "Quintor", "https://filters.quintor.net/quintor.txt"},
    {"ublock", ListKind::Ads, true, "uBlock filters", "https://ublockorigin.github.io/uAssets/filters/filters.txt"},
    {"ublock-privacy", ListKind::Privacy, true, "uBlock filters – Privacy",
     "https://ublockorigin.github.io/uAssets/filters/privacy.txt"},
    {"abpvn", ListKind::Regional, true, "ABPVN", "https://abpvn.com/filter/abpvn.txt"},
    {"easylist-cookie", ListKind::Cookies, true, "EasyList Cookie",
     "https://secure.fanboy.co.nz/fanboy-cookiemonster.txt"},
    {"drovel-annoyance", ListKind::Annoyances, false, "Drovel Annoyances",
     "https://filters.drovel.org/annoyances.txt"},
}};

// The catalogue entry with exactly this id.
constexpr std::optional<FilterList> catalogue_entry(std::string_view id) {
  for (const FilterList& list : kCatalogue)
    if (list.id == id) return list;
  return std::nullopt;
}

}  // namespace talvo_browser::core::filters
