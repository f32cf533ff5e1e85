/*
 * Makes web views for tabs. Settings, safe mode and window state become page-script switches,
 * these go into a request together with the tab's own data, and the view is created in the
 * environment of the tab's profile. create_tab_view then files the view in the current window
 * under the tab's id and brings the tab's flags in line. Environments are kept by name in the app
 * state, so tabs of one profile share theirs. An environment or tab view that cannot be made is
 * logged.
 */
#include "win/app/tabs/content_views.h"

#include <algorithm>
#include <cmath>

#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/paths/paths.h"
#include "win/app/extensions/extensions.h"
#include "win/app/chrome/layout.h"
#include "win/state/fwd.h"
#include "win/app/chrome/theme.h"
#include "win/content/request_filter.h"
#include "win/content/content_view.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

std::string_view preload_word(core::settings::Preload preload) {
  switch (preload) {
    case core::settings::Preload::Off: return "off";
    case core::settings::Preload::Full: return "full";
    // Leaves the switch for the return below, so a value outside the enum also reads as
    // "standard".
    case core::settings::Preload::Standard: break;
  }
  return "standard";
}

}  // namespace

// Without app.content there is no shield to ask, and the cosmetic switch is false.
ContentViewOptions content_view_options(const AppState& app) {
  return options_of(app.settings, app.safe_mode, app.window.window_kind, float_chrome_height(app),
                    app.content && app.content->shield->get()->cosmetic);
}

ContentViewOptions options_of(const core::settings::Settings& s, bool safe_mode, WindowKind kind,
                              std::uint32_t inset, bool cosmetic) {
  ContentViewOptions o;
  o.youtube_quality = s.youtube_quality;
  // Safe mode overrides the stored choice here and for link previews below, without changing the
  // settings.
  o.preload = safe_mode ? "off" : preload_word(s.preload);
  o.inset = inset;
  o.cosmetic = cosmetic;
  o.youtube_background = s.youtube_background;
  // Needs both settings: with adblock off, ads are not skipped even when youtube_skip_ads is on.
  o.youtube_skip_ads = s.youtube_skip_ads && s.adblock;
  o.youtube_hide_shorts = s.youtube_hide_shorts;
  o.youtube_hide_end_cards = s.youtube_hide_end_cards;
  o.youtube_theater = s.youtube_theater;
  o.smooth_scroll = s.smooth_scroll;
  o.link_preview = s.link_previews && !safe_mode;
  o.peek = s.peek_shift_click;
  o.quick_look = kind == WindowKind::Peek;
  return o;
}

std::shared_ptr<platform::WebEnvironment> profile_environment(AppState& app, std::string_view profile,
                                                              bool is_private) {
  // With no engine to make environments, the caller gets app.environment as it stands and nothing
  // is added to the map.
  if (app.web_engine == nullptr) return app.environment;
  platform::EnvironmentOptions options;
  if (is_private) {
    options.name = std::string(kPrivateEnvironment);
    options.off_the_record = true;
  } else {
    options.name = content::environment_name(profile);
    options.data_dir = core::paths::profile_dir(app.data_dir, profile) / "WebView";
  }
  // Indexing files an empty entry when the name is new, and `kept` refers to it. Success fills
  // that entry; failure erases it, so `kept` must not be used after the erase, and the next call
  // tries again.
  auto& kept = app.profile_environments[options.name];
  if (kept) return kept;
  auto made = app.web_engine->environment(options);
  if (!made) {
    core::log::error(kLogTarget, "không tạo được môi trường WebView2 {}: {}", options.name, made.error().chain_form());
    app.profile_environments.erase(options.name);
    return nullptr;
  }
  kept = std::move(*made);
  // Every profile's cookies follow the same third-party rule as the chrome's.
  if (app.content) kept->set_cookie_rule(content::cookie_rule(app.content->shield, app.content->cookies));
  return kept;
}

std::optional<double> view_zoom(double stored) {
  // A stored 1.005 gives none and the view keeps its default zoom; 0.1 gives 0.25 and 8 gives 5.
  // NaN and infinity must be caught first, since clamping would let NaN through.
  if (!std::isfinite(stored) || std::abs(stored - 1.0) <= 0.01) return std::nullopt;
  return std::clamp(stored, 0.25, 5.0);
}

Result<content::ContentView> make_content_view(AppState& app, const ViewFor& tab) {
  content::ContentViewRequest request;
  request.profile_name = "talvo-" + tab.profile;
  request.address = tab.url.empty() ? core::omnibox::internal_page_url("newtab") : tab.url;
  request.page_helper_script = content::page_helper_script(content_view_options(app));
  request.scheme_script = new_page_scheme_script(dark_now(app));
  request.download_folder = app.settings.download_dir;
  request.bounds = content_rect(app);
  request.tab_id = tab.id;
  request.colour_scheme = app.settings.theme;
  request.is_private = tab.incognito;
  request.save_passwords = app.settings.save_passwords;
  request.autofill = app.settings.autofill;
  request.tracking_prevention = app.settings.tracking_prevention;
  request.dialogs = app.services != nullptr ? &app.services->dialogs : nullptr;

  auto environment = profile_environment(app, tab.profile, tab.incognito);
  // Starts as a failure, which is what the caller gets when there is no environment or no main
  // window.
  Result<content::ContentView> made = fail("không có môi trường WebView2 cho tab");
  if (environment && app.window.main_window) {
    made = content::create_content_view(*app.window.main_window, *environment, std::move(request), app.proxy,
                                        app.content);
  }
  if (!made) return made;
  // A result may carry no web object; it still counts as made, just without background and zoom.
  if (made->web) {
    made->web->set_background(page_background(app.settings.theme, *app.window.main_window));
    if (auto zoom = view_zoom(tab.zoom)) made->web->set_zoom(*zoom);
  }
  return made;
}

bool create_tab_view(AppState& app, std::uint64_t t) {
  // However the view comes now (shown, split, or its turn), the queue has no more to do for it.
  (void)app.window.view_queue.drop(t);
  // A tab that has its view keeps its flags as they are. A sleeping tab gets past this, because
  // sleep_tab takes its view out of the map.
  if (app.window.views.contains(t)) return true;
  const core::tabs::Tab* tab = app.window.tabs.find(t);
  if (tab == nullptr) return false;

  // Copied so that nothing reads through `tab` after the view is made and the list is updated.
  const std::string profile = tab->profile;
  const bool is_private = tab->incognito;
  Result<content::ContentView> made = make_content_view(app, {t, profile, is_private, tab->url, tab->zoom});
  if (!made) {
    core::log::error(kLogTarget, "tạo tab {} thất bại: {}", t, made.error().chain_form());
    return false;
  }
  app.window.views.insert_or_assign(t, std::move(*made));
  app.window.tabs.update_tab(t, [](core::tabs::Tab& w) {
    w.sleeping = false;
    w.crashed = false;
    // The view begins its load now; saying so here puts the spinner in the push that shows
    // the tab instead of one more push when the engine reports the start.
    w.loading = true;
  });
  // Comes after the view is filed, because bringing in a profile's extensions takes a view in the
  // window.
  if (!is_private) sync_extensions(app, profile);
  return true;
}

}  // namespace talvo_browser::win::app
