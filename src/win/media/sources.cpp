/*
 * Joins media sessions with the tabs and side-panel web views that own them and gives a JSON array
 * for display. media_sources_json walks the given ids, takes each session from the state and asks
 * owner_of for the rest; an id lacking either half adds nothing. The state is only read.
 */
#include "win/media/sources.h"

#include <optional>

#include "core/omnibox.h"
#include "core/privacy.h"
#include "win/multiwin/multiwin.h"
#include "win/sys/icon_paths.h"

namespace talvo_browser::win::media {
namespace {

using core::json::Value;

// Version 0 gives null instead of a path, so the reader can tell that there is no icon.
Value favicon_or_null(std::uint64_t id, std::uint32_t version) {
  return version != 0 ? Value(sys::favicon_path(id, version)) : Value(nullptr);
}

struct Owner {
  std::string kind, name, host;
  Value favicon;
  bool muted = false;
};

std::optional<Owner> owner_of(const app::AppState& state, std::uint64_t id) {
  // One id space serves both kinds: ids below the base are tabs, the rest side-panel views.
  if (id < side::kSideViewIdBase) {
    const core::tabs::Tab* tab = multiwin::tab_by_id(state, id);
    if (!tab) return std::nullopt;
    std::string host = core::omnibox::is_internal_url(tab->url) ? std::string("Talvo")
                                                                : core::privacy::url_host(tab->url).value_or("");
    return Owner{"tab", host, host, favicon_or_null(id, tab->favicon), tab->muted};
  }
  for (const auto& [app_id, view] : state.side.apps) {
    if (view.view_id != id) continue;
    // The app id serves as the name when the settings do not list the app.
    std::string name = app_id;
    for (const auto& a : state.settings.side_apps) {
      if (a.id == app_id) {
        name = a.name;
        break;
      }
    }
    return Owner{"side", name, core::privacy::url_host(view.url).value_or(""), favicon_or_null(id, view.favicon),
                 view.muted};
  }
  return std::nullopt;
}

}  // namespace

Value media_sources_json(std::span<const std::uint64_t> ids, const app::AppState& state) {
  Value out = Value::array();
  for (std::uint64_t id : ids) {
    auto session = state.media.entries.find(id);
    if (session == state.media.entries.end()) continue;
    auto owner = owner_of(state, id);
    if (!owner) continue;
    Value source = core::ipc::write_media_report(session->second);
    source["id"] = id;
    source["kind"] = owner->kind;
    source["name"] = owner->name;
    source["host"] = owner->host;
    source["favicon"] = owner->favicon;
    source["muted"] = owner->muted;
    out.push_back(std::move(source));
  }
  return out;
}

}  // namespace talvo_browser::win::media
