/*
 * Joins each configured side app with its live view, looked up by id in the application state,
 * into one JSON row; the panel's state message then adds up the rows' unread counts and dots.
 */
#include "win/side/side_apps.h"

#include "core/privacy.h"
#include "core/sideapps.h"
#include "win/rows.h"
#include "win/state/state.h"
#include "win/sys/icon_paths.h"

namespace talvo_browser::win::side {

using core::json::Value;

Value side_apps_json(std::span<const core::settings::SideApp> apps, const app::AppState& state) {
  return rows_json(apps, [&](const core::settings::SideApp& a) {
    const std::string host = core::privacy::url_host(a.url).value_or("");
    auto found = state.side.apps.find(a.id);
    // Stays null for an app with no entry, so each field that needs the view tests it first: the
    // flags come out false, the title empty and the badge default.
    const SideAppView* view = found != state.side.apps.end() ? &found->second : nullptr;
    const core::sideapps::TitleBadge badge =
        view ? core::sideapps::unread_from_title(view->title, a.url) : core::sideapps::TitleBadge{};
    return Value{
        {"audible", view && view->audible},
        {"crashed", view && view->crashed},
        {"dot", badge.dot},
        {"host", host},
        {"hung", view && view->hung},
        {"icon", view && view->favicon != 0 ? sys::favicon_path(view->view_id, view->favicon) : sys::site_icon_path(host)},
        {"id", a.id},
        {"loaded", view != nullptr},
        {"loading", view && view->loading},
        {"name", a.name},
        {"title", view ? view->title : std::string()},
        {"unread", badge.unread},
        {"url", a.url},
    };
  });
}

}  // namespace talvo_browser::win::side
