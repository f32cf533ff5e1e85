#pragma once
// The fixed lists of the settings and new-tab pages: one JSON object per row, in row order.

#include <array>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/filters/catalogue.h"
#include "core/json/value.h"
#include "core/news/news.h"
#include "core/omnibox.h"
#include "core/sideapps.h"

namespace talvo_browser::win::commands {

struct AccentColor {
  std::string_view name;
  std::string_view color;  // "#" and six upper-case hex digits
};

// The first colour is the default of the setting `accent`.
inline constexpr std::array<AccentColor, 7> kAccentColors = {{
    {"Mav xanh", "#3A7BD5"},
    {"Ngọc", "#2C8F8A"},
    {"Lá mav", "#3B9154"},
    {"Cam đất", "#C8673A"},
    {"San hô", "#C95F59"},
    {"Hổ phách", "#C98A06"},
    {"Than chì", "#5B6675"},
}};

// The id is the stem of pages/wallpapers/<id>.svg and what follows "wp:" in `newtabBg`.
struct Wallpaper {
  std::string_view id;
  std::string_view name;
};

inline constexpr std::array<Wallpaper, 6> kWallpapers = {{
    {"talvo-pond", "Hồ mav"},
    {"misty-mountains", "Núi sương"},
    {"sunset-sea", "Biển chiều"},
    {"moon-night", "Đêm trăng"},
    {"talvo-leaves", "Lá mav"},
    {"rice-terraces", "Ruộng bậc thang"},
}};

// {id, name, on}: on when `enabled` (the setting `newsSources`) holds the id.
core::json::Value news_sources_json(std::span<const core::news::NewsSource> rows,
                                    std::span<const std::string> enabled);
// {color, name}
core::json::Value accent_colors_json(std::span<const AccentColor> rows);
// {id, name}
core::json::Value wallpapers_json(std::span<const Wallpaper> rows);
// {id, name}
core::json::Value search_engines_json(std::span<const core::omnibox::SearchEngine> rows);
// {cached, id, kind, name, url}: cached when `on_disk` (the ids whose downloaded copy
// exists in the Filters folder) holds the id.
core::json::Value filter_lists_json(std::span<const core::filters::FilterList> rows,
                                    const std::set<std::string, std::less<>>& on_disk);
// "ads", "privacy", "cookies", "regional" or "annoyances".
core::json::Value filter_kind_json(core::filters::ListKind kind);
// {id, kind, name, url}, kind being the preset's category.
core::json::Value side_presets_json(std::span<const core::sideapps::SideAppPreset> rows);

}  // namespace talvo_browser::win::commands
