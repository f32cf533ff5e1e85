// The commands that act on one tab's page: zoom, find, reload, duplicate, and moving it
// to another profile.

#include <algorithm>
#include <cmath>

#include "core/json/value.h"
#include "core/log/log.h"
#include "core/omnibox.h"
#include "win/app/chrome/messages.h"
#include "win/state/state.h"
#include "win/app/tabs/tabs.h"
#include "win/commands/chrome_commands.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::commands {
namespace {

constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 5.0;

// Gives null both when the tab has no record and when its record has no web view yet, so callers
// may use view->web after one null check. The pointer refers to the entry in app.window.views and
// must not be kept past its removal.
content::ContentView* view_of(app::AppState& app, std::uint64_t tab) {
  auto it = app.window.views.find(tab);
  return it == app.window.views.end() || !it->second.web ? nullptr : &it->second;
}

}  // namespace

// A zero or non-finite delta is the request to reset to 100%. The limits apply after rounding, so
// a step that hits one is cut short: from 0.30, a delta of -0.1 gives 0.20 and is raised to 0.25,
// and +0.1 then leads to 0.35 rather than 0.30.
double next_zoom(double current, double delta) {
  if (delta == 0 || !std::isfinite(delta)) return 1.0;
  // A NaN would pass through both the rounding and the clamp and reach the engine.
  if (!std::isfinite(current)) current = 1.0;
  // Steps land on whole percents, so ten steps up and ten down come back to where they began.
  const double stepped = std::round((current + delta) * 100) / 100;
  return std::clamp(stepped, kMinZoom, kMaxZoom);
}

void zoom_active_tab(app::AppState& app, double delta) {
  const auto active = app.window.tabs.active();
  if (!active) return;
  content::ContentView* view = view_of(app, *active);
  if (view == nullptr) return;
  const core::tabs::Tab* tab = app.window.tabs.find(*active);
  // The tab's recorded zoom is the base for the step; the engine's own figure serves only when the
  // tab has no record.
  const double zoom = next_zoom(tab != nullptr ? tab->zoom : view->web->zoom(), delta);
  view->web->set_zoom(zoom);
  app.window.tabs.update_tab(*active, [&](core::tabs::Tab& t) { t.zoom = zoom; });
  app.window.ui_dirty = true;
  app.session_dirty = true;
}

void find_in_active_tab(app::AppState& app, const core::ipc::ChromeCmdTypes::FindText& c) {
  content::ContentView* view = app::active_view(app);
  if (view == nullptr || !view->web) return;
  if (c.text.empty()) {
    view->web->stop_finding();
    return;
  }
  view->web->find(c.text, platform::FindOptions{.backward = c.back});
}

void close_find(app::AppState& app) {
  if (content::ContentView* view = app::active_view(app); view != nullptr && view->web) view->web->stop_finding();
}

void reload_tab(app::AppState& app, std::uint64_t tab) {
  if (content::ContentView* view = view_of(app, tab)) {
    content::reload(*view);
    return;
  }
  // A sleeping tab has no view: showing it makes one with its address.
  if (app.window.tabs.find(tab) != nullptr) app::activate_tab(app, tab);
}

void duplicate_tab(app::AppState& app, std::uint64_t id) {
  const core::tabs::Tab* tab = app.window.tabs.find(id);
  if (tab == nullptr) return;
  // The fields are copied out first because open_tab works on the same tab list, and the record
  // behind the pointer may not stay in place.
  const std::string url = tab->url;
  const std::string profile = tab->profile;
  const bool incognito = tab->incognito;
  (void)app::open_tab(app, url, profile, incognito, id, true);
}

void move_tab_to_profile(app::AppState& app, std::uint64_t id, const std::string& profile) {
  const core::tabs::Tab* tab = app.window.tabs.find(id);
  if (tab == nullptr || tab->incognito || tab->profile == profile) return;
  if (!existing_profile(profile, app.profiles)) return;
  const std::string url = tab->url;
  // Read before opening the new tab, which may itself change which tab is active.
  const bool active = app.window.tabs.active() == id;
  // The old tab is closed only once the new one is open, so a failed opening leaves the user's
  // page where it was. Only the address goes along to the other profile.
  if (!app::open_tab(app, url, profile, false, std::nullopt, active)) return;
  core::log::info(kLogTarget, "chuyển tab {} sang hồ sơ {}", id, profile);
  app::close_tab(app, id);
}

void switch_profile(app::AppState& app, const std::string& profile, CmdSource source) {
  if (!existing_profile(profile, app.profiles)) return;
  (void)app::open_tab(app, std::nullopt, profile, false, std::nullopt, true);
  // A switch asked for from anywhere but a page has no sender tab to tidy away.
  if (source.kind != CmdSource::Page) return;
  // The new-tab page that offered the switch has done its part.
  const core::tabs::Tab* sender = app.window.tabs.find(source.view);
  if (sender != nullptr && sender->url == core::omnibox::internal_page_url("newtab")) app::close_tab(app, source.view);
}

void go_home(app::AppState& app) {
  // The homepage setting goes through the same resolver as omnibox input, with the search engine
  // at hand; when it resolves to nothing the active tab stays as it is.
  if (auto address = core::omnibox::resolve_input(app.settings.homepage, app.settings.search_engine)) {
    app::navigate_active_tab(app, *address);
  }
}

void stop_active_tab(app::AppState& app) {
  if (content::ContentView* view = app::active_view(app); view != nullptr && view->web) view->web->stop();
}

}  // namespace talvo_browser::win::commands
