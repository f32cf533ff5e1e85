/*
 * Builds the JSON lists by handing rows_json one small lambda per kind of row. The functions read
 * no app state: what varies, such as the enabled news sources or the filter lists on disk, is
 * passed in by the caller.
 */
#include "win/commands/lists.h"

#include <algorithm>

#include "win/rows.h"

namespace talvo_browser::win::commands {

using core::json::Value;

Value news_sources_json(std::span<const core::news::NewsSource> rows, std::span<const std::string> enabled) {
  return rows_json(rows, [&](const core::news::NewsSource& row) {
    // The output follows rows, so an enabled id that matches no row is ignored, and an empty
    // enabled list turns every source off.
    bool on = std::find(enabled.begin(), enabled.end(), row.id) != enabled.end();
    return Value{{"id", row.id}, {"name", row.name}, {"on", on}};
  });
}

Value accent_colors_json(std::span<const AccentColor> rows) {
  return rows_json(rows, [](const AccentColor& row) { return Value{{"color", row.color}, {"name", row.name}}; });
}

Value wallpapers_json(std::span<const Wallpaper> rows) {
  return rows_json(rows, [](const Wallpaper& row) { return Value{{"id", row.id}, {"name", row.name}}; });
}

Value search_engines_json(std::span<const core::omnibox::SearchEngine> rows) {
  return rows_json(rows,
                   [](const core::omnibox::SearchEngine& row) { return Value{{"id", row.id}, {"name", row.name}}; });
}

// The switch has no default, which lets a compiler warn when a new ListKind is not handled. The
// return after it covers a value outside the enumerators.
Value filter_kind_json(core::filters::ListKind kind) {
  using K = core::filters::ListKind;
  switch (kind) {
    case K::Ads: return "ads";
    case K::Privacy: return "privacy";
    case K::Cookies: return "cookies";
    case K::Regional: return "regional";
    case K::Annoyances: return "annoyances";
  }
  return "ads";
}

Value filter_lists_json(std::span<const core::filters::FilterList> rows,
                        const std::set<std::string, std::less<>>& on_disk) {
  return rows_json(rows, [&](const core::filters::FilterList& row) {
    // The set's std::less<> compares row.id directly, without building a temporary std::string.
    return Value{{"cached", on_disk.contains(row.id)},
                 {"id", row.id},
                 {"kind", filter_kind_json(row.kind)},
                 {"name", row.title},
                 {"url", row.url}};
  });
}

Value side_presets_json(std::span<const core::sideapps::SideAppPreset> rows) {
  return rows_json(rows, [](const core::sideapps::SideAppPreset& row) {
    return Value{{"id", row.id}, {"kind", row.category}, {"name", row.name}, {"url", row.url}};
  });
}

}  // namespace talvo_browser::win::commands
