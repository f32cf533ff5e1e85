#include "win/app/chrome/settings.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/settings/change.h"
#include "core/settings/value.h"
#include "win/app/tabs/content_views.h"
#include "win/app/chrome/layout.h"
#include "win/app/chrome/messages.h"
#include "win/app/popups/popup.h"
#include "win/app/chrome/theme.h"
#include "win/app/workers/workers.h"
#include "win/content/page_config.h"
#include "win/content/request_filter.h"
#include "win/multiwin/multiwin.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

using core::json::Value;

// The keys the content views' page script reads.
constexpr std::array<std::string_view, 14> kPageConfigKeys = {
    "smoothScroll",       "cosmeticFiltering",  "hiddenElements",    "boosts",          "linkPreviews",
    "mediaDownload",      "readerSize",         "readerTheme",       "readerFont",      "youtubeBackground",
    "youtubeSkipAds",     "youtubeHideShorts",  "youtubeHideEndCards", "youtubeQuality",
};

bool one_of(std::span<const std::string_view> keys, std::string_view key) {
  return std::ranges::find(keys, key) != keys.end();
}

// Runs f with each window current in turn, the current one first; the window current before
// is current again afterwards. Relayout and the theme work only on the current window.
template <class F>
void in_each_window(AppState& app, F&& f) {
  for (WindowId id : multiwin::window_ids(app)) {
    if (const multiwin::CurrentWindow in(app, id); in) f();
  }
}

void push_page_config_everywhere(AppState& app) {
  in_each_window(app, [&] {
    const std::string script = content::push_page_config(content_view_options(app));
    for (auto& [id, view] : app.window.views) {
      if (view.web) view.web->execute_script(script);
    }
  });
}

void relayout_every_window(AppState& app, const core::settings::Settings&) {
  in_each_window(app, [&] {
    hide_popup(app);
    sync_float_chrome(app);
    relayout(app);
    app.window.ui_dirty = true;
  });
}

// Every window's pages, not only the current one's: each opens pages in the new look.
void restyle_every_window(AppState& app, const core::settings::Settings&) {
  in_each_window(app, [&] {
    apply_theme(app);
    apply_glass(app);
  });
}

void reglaze(AppState& app, const core::settings::Settings&) { apply_glass(app); }

void reload_news(AppState& app, const core::settings::Settings& before) {
  if (before.news_sources == app.settings.news_sources) return;
  app.news.reset();
  refresh_news(app, true);
}

void rebuild_filters(AppState& app, const core::settings::Settings&) {
  start_filter_update(app, true, false);
}

// What a key changes at once in app/'s own part of the windows; the features' effects are the
// wiring's list.
constexpr std::array<SettingEffect, 7> kSettingEffects = {{
    {"tabLayout", relayout_every_window},
    {"theme", restyle_every_window},
    {"glass", reglaze},
    {"newsSources", reload_news},
    {"filterLists", rebuild_filters},
    {"adblock", rebuild_filters},
    {"blockCookieBanners", rebuild_filters},
}};

}  // namespace

void set_setting(AppState& app, std::string_view key, Value value) {
  auto changed = core::settings::change_setting(app.settings, key, std::move(value));
  if (!changed) return;
  const core::settings::Settings before = std::move(app.settings);
  app.settings = std::move(*changed);
  app.settings_dirty = true;

  const std::span<const SettingEffect> lists[] = {kSettingEffects, feature_setting_effects()};
  for (std::span<const SettingEffect> effects : lists) {
    for (const SettingEffect& effect : effects) {
      if (effect.key == key) effect.apply(app, before);
    }
  }
  if (app.content) content::apply_shield_settings(*app.content, app.settings);
  if (one_of(kPageConfigKeys, key)) push_page_config_everywhere(app);
  broadcast_settings(app);
}

}  // namespace talvo_browser::win::app
