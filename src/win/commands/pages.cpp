// The first state of each internal page, sent when it announces itself.

#include <chrono>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/filters/catalogue.h"
#include "core/paths/paths.h"
#include "core/json/writer.h"
#include "core/settings/value.h"
#include "core/version.h"
#include "win/app/chrome/messages.h"
#include "win/app/tabs/bookmarks.h"
#include "win/app/tabs/recovery.h"
#include "win/app/tabs/content_views.h"
#include "win/content/content_view.h"
#include "win/state/state.h"
#include "win/app/workers/update_status.h"
#include "win/app/chrome/ui_state.h"
#include "win/app/workers/workers.h"
#include "win/commands/browsing_data.h"
#include "win/commands/operations.h"
#include "win/commands/lists.h"
#include "win/downloads/commands.h"
#include "win/multiwin/multiwin.h"
#include "win/tasks/report.h"
#include "win/tasks/sampling.h"

namespace talvo_browser::win::commands {
namespace {

using core::json::Value;
using namespace std::chrono_literals;

// How long a document's first state answers its pageReady too: about the time a page takes
// from its document to its first script on a busy machine.
constexpr auto kServedStateFresh = 2s;

// The settings, new-tab and about pages share this object, so renaming a key here changes what all
// three receive.
Value stats_json(const app::AppState& app) {
  const auto& s = app.stats;
  return Value{{"todayBlocked", s.today_blocked},
               {"totalBlocked", s.total_blocked},
               {"totalCookiesBlocked", s.total_cookies_blocked},
               {"totalHttpsUpgrades", s.total_https_upgrades}};
}

Value profiles_json(const app::AppState& app) {
  Value list = Value::array();
  for (const auto& p : app.profiles.profiles) list.push_back(core::profiles::profile_to_json(p));
  return list;
}

// Null both for no id and for an id that is no longer in the store, so a page must be ready for a
// missing profile.
Value profile_json(const app::AppState& app, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const auto& p : app.profiles.profiles) {
    if (p.id == *id) return core::profiles::profile_to_json(p);
  }
  return nullptr;
}

// Looks at the disk on each call, and only for ids of the catalogue, so other files in the folder
// don't matter.
std::set<std::string, std::less<>> cached_lists(const std::filesystem::path& data_dir) {
  std::set<std::string, std::less<>> on_disk;
  const auto dir = core::paths::filters_dir(data_dir);
  for (const auto& list : core::filters::kCatalogue) {
    std::error_code ec;
    // The error_code overload doesn't throw on a file system error: a path that cannot be checked
    // counts as not cached, and the settings page still gets its data.
    if (std::filesystem::exists(core::paths::filter_file(dir, list.id), ec)) on_disk.emplace(list.id);
  }
  return on_disk;
}

// currentProfile is never empty: command_profile gives none for a private tab or a tab that is not
// found, and the default profile's id takes its place.
Value settings_data(const app::AppState& app, std::uint64_t view) {
  Value colors = Value::array();
  for (auto c : core::profiles::kPalette) colors.push_back(c);
  return Value{{"type", "settingsData"},
               {"settings", core::settings::settings_to_value(app.settings)},
               {"profiles", profiles_json(app)},
               {"profileColors", std::move(colors)},
               {"currentProfile", command_profile(app, CmdSource::page(view)).value_or(
                                      core::profiles::default_profile_id(app.profiles))},
               {"defaultDownloadDir", app.settings.download_dir},
               {"sidePresets", side_presets_json(core::sideapps::kPresets)},
               {"sideWidths", Value::array({380, 460, 560})},
               {"engines", search_engines_json(core::omnibox::kSearchEngines)},
               {"accents", accent_colors_json(kAccentColors)},
               {"win11", false},
               {"lists", filter_lists_json(core::filters::kCatalogue, cached_lists(app.data_dir))},
               {"filters", Value{{"status", app.filter_status}, {"rules", app.filter_rules},
                                 {"busy", app.filters_updating}}},
               {"version", core::kVersion},
               {"webview2", nullptr},
               {"dataDir", app.data_dir.string()},
               {"update", app::update_status_json(app.update)},
               {"stats", stats_json(app)}};
}

// The new-tab page's state for a page of the profile (none: no profile's data), private or not.
Value newtab_state(app::AppState& app, const std::optional<std::string>& profile, bool incognito) {
  // This name stays when the stored engine id matches no row of the list.
  std::string engine = "Google";
  for (const auto& e : core::omnibox::kSearchEngines) {
    if (e.id == app.settings.search_engine) engine = std::string(e.name);
  }
  Value news = nullptr;
  // The private check comes before refresh_news, so a private page neither asks for news nor shows
  // it. The page then receives null, the same as when news is switched off or there are no items
  // yet.
  if (app.settings.newtab_news && !incognito) {
    if (auto items = app::refresh_news(app, false)) news = app::news_items_json(*items);
  }
  // Private mode withholds the top sites only. A private tab of profile "p1" gets no top sites
  // from it, yet still gets p1's bookmarks and its name; with no profile given, those lookups run
  // without one.
  return Value{{"type", "newtab"},
               {"topSites", top_sites_json(app, incognito ? std::nullopt : profile)},
               {"bookmarks", flat_bookmarks_json(app, profile)},
               {"stats", stats_json(app)},
               {"profile", profile_json(app, profile)},
               {"profiles", profiles_json(app)},
               {"incognito", incognito},
               {"engine", engine},
               {"settings", core::settings::settings_to_value(app.settings)},
               {"accents", accent_colors_json(kAccentColors)},
               {"sources", news_sources_json(core::news::kSources, app.settings.news_sources)},
               {"wallpapers", wallpapers_json(kWallpapers)},
               {"news", std::move(news)}};
}

// A value that cannot be written becomes none, which page_first_state passes on without storing
// anything.
std::optional<std::string> compact(const Value& value) {
  auto text = core::json::to_compact(value);
  if (!text) return std::nullopt;
  return std::move(*text);
}

Value newtab_data(app::AppState& app, std::uint64_t view) {
  // Any window's: a page drawn again after a change may sit in a window that is not current.
  const core::tabs::Tab* tab = multiwin::tab_by_id(app, view);
  // A tab that is already gone leaves this unset and counts as not private, so the state is built
  // without a profile.
  std::optional<std::string> profile;
  if (tab != nullptr) profile = tab->profile;
  return newtab_state(app, profile, tab != nullptr && tab->incognito);
}

// The state the page's document was just served with, for its pageReady: the same build, so
// a new tab costs one. Null for a private page (its document named no profile) or when that
// build is no longer recent.
const std::string* served_newtab_state(app::AppState& app, std::uint64_t view) {
  const core::tabs::Tab* tab = multiwin::tab_by_id(app, view);
  // The stored states are keyed by profile alone. Without this check, a private tab would be
  // handed the state built for an ordinary tab of its profile, top sites included.
  if (tab == nullptr || tab->incognito) return nullptr;
  auto served = app.served_newtab_states.find(tab->profile);
  if (served == app.served_newtab_states.end()) return nullptr;
  // The age is taken from the monotonic clock, so setting the system time does not disturb it. An
  // entry exactly 2 s old is still used; one of 2.1 s is dropped, and the caller builds a new
  // state.
  if (app.clock.monotonic() - served->second.at > kServedStateFresh) {
    app.served_newtab_states.erase(served);
    return nullptr;
  }
  // Points into the stored entry, so it must be used before anything replaces or erases that
  // entry. Using it does not remove it: a second tab of the same profile announcing itself within
  // the limit gets the same text.
  return &served->second.text;
}

}  // namespace

std::optional<std::string> page_first_state(app::AppState& app, std::string_view page, std::string_view environment) {
  if (page != "newtab") return std::nullopt;
  // Every private tab shares one environment, whichever profile it belongs to: its page gets
  // no profile's data here, and the answer to its pageReady names the profile.
  if (environment == app::kPrivateEnvironment) return compact(newtab_state(app, std::nullopt, true));
  // The view gives an environment name, not a profile id, so each profile's name is computed and
  // compared. A name that belongs to no profile ends in none.
  for (const auto& p : app.profiles.profiles) {
    if (content::environment_name(p.id) != environment) continue;
    auto text = compact(newtab_state(app, p.id, false));
    // A later document of the same profile must overwrite the entry and restart its age; a plain
    // insert would keep the old text. The text is copied because it is also returned.
    if (text) app.served_newtab_states.insert_or_assign(p.id, app::ServedFirstState{*text, app.clock.monotonic()});
    return text;
  }
  return std::nullopt;
}

std::optional<std::string> newtab_first_state(app::AppState& app, std::string_view profile) {
  // Going through the environment name means an id without a profile also gives none, and that the
  // state is stored for the coming pageReady.
  return page_first_state(app, "newtab", content::environment_name(profile));
}

std::string engine_version(const app::AppState& app) {
  // A missing engine and a failed query both end as empty text, which the about page receives as
  // null.
  if (app.web_engine == nullptr) return {};
  Result<platform::RuntimeInfo> runtime = app.web_engine->runtime();
  return runtime ? runtime->chromium_version : std::string();
}

// A page name matched by no branch gets the motion message and nothing more.
void page_ready(app::AppState& app, std::string_view page, std::uint64_t view) {
  app::send_to_view(app, view, Value{{"type", "ui"}, {"motion", app.settings.motion}});
  if (page == "settings") {
    app::send_to_view(app, view, settings_data(app, view));
  } else if (page == "newtab") {
    // The stored text goes out as it is, sparing a second build and serialisation; a private, late
    // or unknown view takes the other branch.
    if (const std::string* served = served_newtab_state(app, view)) {
      app::send_text_to_view(app, view, *served);
    } else {
      app::send_to_view(app, view, newtab_data(app, view));
    }
  } else if (page == "whatsnew") {
    // Both fields come from updated_from: without an earlier version the page gets null and false,
    // with one it gets that version and true.
    Value from = app.updated_from ? Value(*app.updated_from) : Value(nullptr);
    app::send_to_view(app, view, Value{{"type", "whatsnew"}, {"version", core::kVersion}, {"from", from},
                                       {"justUpdated", app.updated_from.has_value()}});
  } else if (page == "history" || page == "bookmarks") {
    // There is no fallback to the default profile here, unlike on the settings page: without a
    // profile for the tab, no history or bookmarks are sent.
    auto from = sender_profile(app, CmdSource::page(view));
    if (!from) return;
    Value profile = profile_json(app, from->second);
    if (page == "history") app::send_to_view(app, view, history_first_state(app, from->second, std::move(profile)));
    else send_bookmarks(app, view, app::bookmarks_for(app, from->second), std::move(profile));
  } else if (page == "tasks") {
    // The rows go out before the measurement is requested, so the page has something to show
    // without waiting for it. The result of the request is deliberately ignored.
    app::send_to_view(app, view, tasks::build_rows(app));
    (void)tasks::measure(app, std::chrono::milliseconds(300));
  } else if (page == "downloads") {
    downloads::on_downloads_request(app, view);
  } else if (page == "recovery") {
    app::send_to_view(app, view, app::recovery_message(app));
  } else if (page == "about") {
    const std::string version = engine_version(app);
    app::send_to_view(app, view, Value{{"type", "about"},
                                       {"version", core::kVersion},
                                       {"webview2", version.empty() ? Value(nullptr) : Value(version)},
                                       {"stats", stats_json(app)},
                                       {"update", app::update_status_json(app.update)},
                                       {"autoUpdate", app.settings.auto_update}});
  }
}

}  // namespace talvo_browser::win::commands
