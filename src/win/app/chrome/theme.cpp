/*
 * Applies the theme and the glass effect to the program's windows and views. Both paths start from
 * one dark-or-light decision and finish by setting the shell's background, which depends on the
 * glass recorded in glass_applied. apply_glass alone changes that record and lays the window out
 * again when see-through changes; apply_theme passes the scheme to native windows, to views
 * already open and to pages loaded later.
 */
#include "win/app/chrome/theme.h"

#include <fmt/format.h>

#include "core/log/log.h"
#include "core/omnibox.h"
#include "win/app/chrome/layout.h"
#include "win/state/fwd.h"
#include "win/app/chrome/messages.h"
#include "win/content/content_view.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

using core::settings::GlassEffect;
using core::settings::Theme;

platform::WindowTheme window_theme(Theme theme) {
  switch (theme) {
    case Theme::Light:
      return platform::WindowTheme::Light;
    case Theme::Dark:
      return platform::WindowTheme::Dark;
    case Theme::System:
      break;
  }
  return platform::WindowTheme::System;
}

void tint(AppState& app, platform::Window* window, std::uint32_t state, platform::Rgba colour) {
  // A system without the accent facility simply keeps its windows untinted.
  if (window != nullptr) (void)app.effects->set_accent(*window, state, platform::kAccentFlags, platform::accent_colour(colour));
}

// Goes by the effect recorded as applied, not by the setting, which may have changed since. With
// no effect recorded there is nothing to clear.
void clear_glass(AppState& app, platform::Window& window, std::uint8_t applied) {
  switch (applied) {
    case static_cast<std::uint8_t>(GlassEffect::Acrylic):
      (void)app.effects->clear_acrylic(window);
      break;
    case static_cast<std::uint8_t>(GlassEffect::Blur):
      (void)app.effects->clear_blur(window);
      break;
    case static_cast<std::uint8_t>(GlassEffect::Mica):
      (void)app.effects->clear_mica(window);
      break;
    default:
      break;
  }
}

// A see-through view is drawn over the page views laid on top of it, so the shell is one only
// while glass shows through it; otherwise it takes its own colour, which also stands until its
// page paints.
void set_shell_backdrop(AppState& app, bool dark) {
  BrowserWindow& w = app.window;
  if (!w.shell_view) return;
  const auto applied = static_cast<GlassEffect>(w.glass_applied);
  const bool glass = applied == GlassEffect::Acrylic || applied == GlassEffect::Mica || applied == GlassEffect::Blur;
  // Alpha 0 is the see-through case; it stays only if one of the three effects is recorded.
  platform::Colour colour{0, 0, 0, 0};
  if (!glass) colour = dark ? platform::Colour{19, 23, 28, 255} : platform::Colour{244, 246, 248, 255};
  w.shell_view->set_background(colour);
}

void page_prefs(AppState& app, platform::WebView* view, const std::string& scheme) {
  if (view == nullptr) return;
  content::set_profile_prefs(*view, app.settings.theme, app.settings.tracking_prevention);
  view->execute_script(scheme);
}

}  // namespace

// Without a main window there is nothing to ask about the system's choice, so Theme::System counts
// as light.
bool dark_now(const AppState& app) {
  return app.window.main_window ? is_dark(app.settings.theme, *app.window.main_window)
                                : app.settings.theme == Theme::Dark;
}

// Auto is always resolved to a concrete effect. Mica falls back to Blur before Windows 11, while
// Acrylic, Blur and None pass through as set.
GlassEffect glass_choice(GlassEffect setting, bool windows11) {
  switch (setting) {
    case GlassEffect::Auto:
      return windows11 ? GlassEffect::Acrylic : GlassEffect::Blur;
    case GlassEffect::Mica:
      return windows11 ? GlassEffect::Mica : GlassEffect::Blur;
    default:
      return setting;
  }
}

std::string_view glass_name(GlassEffect effect) {
  switch (effect) {
    case GlassEffect::Auto:
      return "Auto";
    case GlassEffect::Acrylic:
      return "Acrylic";
    case GlassEffect::Mica:
      return "Mica";
    case GlassEffect::Blur:
      return "Blur";
    case GlassEffect::None:
      break;
  }
  return "None";
}

// The last number is alpha out of 255: 140 is about 55 percent, against 25 to 40 percent for the
// two tints below.
platform::Rgba glass_tint(bool dark) { return dark ? platform::Rgba{16, 20, 25, 140} : platform::Rgba{238, 242, 246, 140}; }
platform::Rgba popup_tint(bool dark) { return dark ? platform::Rgba{18, 26, 38, 76} : platform::Rgba{246, 248, 251, 64}; }
platform::Rgba float_chrome_tint(bool dark) {
  return dark ? platform::Rgba{18, 24, 30, 102} : platform::Rgba{246, 248, 250, 85};
}

std::string scheme_script(bool dark) {
  return fmt::format("document.documentElement.dataset.scheme='{}';", dark ? "dark" : "light");
}

// This script is set to run on pages loaded later, which may be web pages, so it checks the
// address itself before touching the document. In the format string the doubled braces give
// literal ones around the inner script.
std::string new_page_scheme_script(bool dark) {
  // The engine shows the internal origin under the program's own scheme.
  return fmt::format("if((location.protocol==='talvo:'&&location.host==='localhost')||location.origin==='{}'){{{}}}",
                     core::omnibox::kInternalOrigin, scheme_script(dark));
}

void apply_glass(AppState& app) {
  BrowserWindow& w = app.window;
  if (app.effects == nullptr || !w.main_window) return;
  const bool dark = dark_now(app);
  const GlassEffect chosen = glass_choice(app.settings.glass, app.windows11);
  // The old effect is removed before the new one is applied, and while glass_applied still names
  // it.
  clear_glass(app, *w.main_window, w.glass_applied);
  // Starts out as success, so a choice of None, which applies nothing, takes the success branch
  // and is recorded as None.
  Result<void> done;
  switch (chosen) {
    case GlassEffect::Acrylic:
      done = app.effects->apply_acrylic(*w.main_window, glass_tint(dark));
      break;
    case GlassEffect::Mica:
      done = app.effects->apply_mica(*w.main_window, dark);
      break;
    case GlassEffect::Blur:
      done = app.effects->apply_blur(*w.main_window, glass_tint(dark));
      break;
    default:
      break;
  }
  // Read before glass_applied is overwritten. Going from Acrylic to Blur, for example, is compared
  // by see-through state rather than by effect.
  const bool showed_through = glass_shows_through(w.glass_applied);
  if (done) {
    w.glass_applied = static_cast<std::uint8_t>(chosen);
  } else {
    core::log::warn(kLogTarget, "không áp dụng được hiệu ứng kính {}: {}", glass_name(chosen), done.error().message());
    // After a failure the window has no effect, since the old one was already cleared. Recording
    // None keeps the next clear and the shell's background in step with that.
    w.glass_applied = static_cast<std::uint8_t>(GlassEffect::None);
  }
  // Whether the page may run under the floating chrome hangs on the glass.
  if (w.float_window && showed_through != glass_shows_through(w.glass_applied)) relayout(app);
  // Must follow the update of glass_applied, from which the background is chosen.
  set_shell_backdrop(app, dark);
}

// Safe to call with parts absent: native calls are skipped without app.effects, and views that do
// not exist are passed over. The main window's glass tint also depends on dark but is set in
// apply_glass.
void apply_theme(AppState& app) {
  BrowserWindow& w = app.window;
  const bool dark = dark_now(app);
  const std::string scheme = scheme_script(dark);
  if (app.effects != nullptr && w.main_window) app.effects->set_theme(*w.main_window, window_theme(app.settings.theme));
  page_prefs(app, w.shell_view.get(), scheme);
  page_prefs(app, w.popup_view.get(), scheme);
  // The panel's title bar is reached only when the current window is the one hosting it.
  if (app.side.title_bar && app.side.host_window == w.window_id) app.side.title_bar->execute_script(scheme);
  if (app.effects != nullptr) {
    tint(app, w.popup_window.get(), platform::kAccentAcrylicBlurBehind, popup_tint(dark));
    tint(app, w.float_window.get(),
         app.windows11 ? platform::kAccentAcrylicBlurBehind : platform::kAccentBlurBehind, float_chrome_tint(dark));
  }
  const std::string next_pages = new_page_scheme_script(dark);
  for (auto& [id, view] : w.views) {
    if (!view.web) continue;
    content::set_profile_prefs(*view.web, app.settings.theme, app.settings.tracking_prevention);
    // The stored script covers the view's later pages; the page already loaded gets the plain
    // script below, and only if it is internal. Web pages are left with the profile preferences.
    content::set_scheme_script(view, next_pages);
    if (content::shows_internal(*view.web)) view.web->execute_script(scheme);
  }
  if (app.effects != nullptr) tint(app, app.mini_player.window.get(), platform::kAccentAcrylicBlurBehind, popup_tint(dark));
  if (app.mini_player.view) app.mini_player.view->execute_script(scheme);
  set_shell_backdrop(app, dark);
}

}  // namespace talvo_browser::win::app
