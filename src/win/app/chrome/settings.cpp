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
#include "win/limits/limits.h"
#include "win/limits/usage.h"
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
void in_each_window(app::AppState& app, F&& f) {
  for (app::WindowId id : multiwin::window_ids(app)) {
    if (const multiwin::CurrentWindow in(app, id); in) f();
  }
}

void push_page_config_everywhere(app::AppState& app) {
  in_each_window(app, [&] {
    const std::string script = content::push_page_config(app::content_view_options(app));
    for (auto& [id, view] : app.window.views) {
      if (view.web) view.web->execute_script(script);
    }
  });
}

void relayout_every_window(app::AppState& app, const core::settings::Settings&) {
  in_each_window(app, [&] {
    app::hide_popup(app);
    app::sync_float_chrome(app);
    app::relayout(app);
    app.window.ui_dirty = true;
  });
}

// Every window's pages, not only the current one's: each opens pages in the new look.
void restyle_every_window(app::AppState& app, const core::settings::Settings&) {
  in_each_window(app, [&] {
    app::apply_theme(app);
    app::apply_glass(app);
  });
}

void reglaze(app::AppState& app, const core::settings::Settings&) { app::apply_glass(app); }

void reapply_time_limits(app::AppState& app, const core::settings::Settings& before) {
  if (before.time_limits_on != app.settings.time_limits_on) limits::apply_settings(app, "");
}

void reload_news(app::AppState& app, const core::settings::Settings& before) {
  if (before.news_sources == app.settings.news_sources) return;
  app.news.reset();
  app::refresh_news(app, true);
}

void rebuild_filters(app::AppState& app, const core::settings::Settings&) {
  app::start_filter_update(app, true, false);
}

// What a changed key does at once beyond its stored value, given the settings before the
// change. Keys not listed take effect where they are next read.
struct SettingEffect {
  std::string_view key;
  void (*apply)(app::AppState& app, const core::settings::Settings& before);
};

constexpr std::array<SettingEffect, 8> kSettingEffects = {{
    {"tabLayout", relayout_every_window},
    {"theme", restyle_every_window},
    {"glass", reglaze},
    {"timeLimitsOn", reapply_time_limits},
    {"newsSources", reload_news},
    {"filterLists", rebuild_filters},
    {"adblock", rebuild_filters},
    {"blockCookieBanners", rebuild_filters},
}};

}  // namespace

void set_setting(app::AppState& app, std::string_view key, Value value) {
  auto changed = core::settings::change_setting(app.settings, key, std::move(value));
  if (!changed) return;
  const core::settings::Settings before = std::move(app.settings);
  app.settings = std::move(*changed);
  app.settings_dirty = true;

  auto effect = std::ranges::find(kSettingEffects, key, &SettingEffect::key);
  if (effect != kSettingEffects.end()) effect->apply(app, before);
  if (app.content) content::apply_shield_settings(*app.content, app.settings);
  if (one_of(kPageConfigKeys, key)) push_page_config_everywhere(app);
  app::broadcast_settings(app);
}

}  // namespace talvo_browser::win::app
