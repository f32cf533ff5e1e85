/*
 * Applies space commands to the list in the settings and to the tabs, which carry the id of their
 * space, with 0 standing for the profile's default space. A command first checks what it was
 * given, then changes the list or the tabs, and last raises the dirty flags: settings for the
 * list, session for a tab's space, UI for what the window shows. Creating a space leads into going
 * to it when no suitable tab was handed over. Renaming and deleting mark all windows, while the
 * other commands work on the current one.
 */
#include "win/spaces/spaces.h"

#include <algorithm>
#include <vector>

#include "core/log/log.h"
#include "core/spaces.h"
#include "win/app/chrome/messages.h"
#include "win/app/popups/popup.h"
#include "win/app/tabs/tabs.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::spaces {
namespace {

using core::json::Value;

constexpr std::string_view kLog = "talvo_browser::win::spaces";

bool known_profile(const app::AppState& app, std::string_view id) {
  return std::ranges::any_of(app.profiles.profiles, [&](const core::profiles::Profile& p) { return p.id == id; });
}

// The default space of a known profile, or one of its stored spaces.
bool space_of_known_profile(const app::AppState& app, std::string_view profile, std::uint32_t id) {
  return known_profile(app, profile) && core::spaces::space_exists(app.settings.spaces, profile, id);
}

void show_tab(app::AppState& app, std::uint64_t tab) {
  app::activate_tab(app, tab);
  app::focus_active_tab(app);
}

// Every tab of the current window whose space is gone goes back to its default space.
bool clear_gone_spaces(const app::AppState& app, app::BrowserWindow& w) {
  // Ids are collected first and cleared in a second pass, so the tab list does not change under
  // the loop that walks it.
  std::vector<std::uint64_t> gone;
  for (const core::tabs::Tab& t : w.tabs.tabs()) {
    if (t.space == 0) continue;
    // An incognito tab loses a nonzero space even when that space exists, since incognito tabs
    // stay in the default one.
    if (t.incognito || !core::spaces::space_exists(app.settings.spaces, t.profile, t.space)) gone.push_back(t.id);
  }
  for (std::uint64_t id : gone) (void)w.tabs.clear_space(id);
  if (!gone.empty()) w.ui_dirty = true;
  return !gone.empty();
}

}  // namespace

void go_to_space(app::AppState& app, std::string_view profile, std::uint32_t id) {
  if (!space_of_known_profile(app, profile, id)) return;
  app::hide_popup(app);
  if (const auto tab = app.window.tabs.recent_in_space(profile, id)) {
    show_tab(app, *tab);
  } else if (const auto fresh = app::open_tab(app, std::nullopt, std::string(profile), false, std::nullopt, true)) {
    const core::tabs::Tab* t = app.window.tabs.find(*fresh);
    // The session is marked only when the new tab's space really changes here; a tab that already
    // has this id needs no write.
    if (t != nullptr && !t->incognito && t->space != id && app.window.tabs.set_space(*fresh, id)) {
      app.session_dirty = true;
    }
  }
  app.window.ui_dirty = true;
}

void new_space(app::AppState& app, std::optional<std::string> profile, std::optional<std::uint64_t> tab) {
  std::string who;
  // The profile is picked in three steps: the requested one if it is known, else the active tab's
  // unless that tab is incognito, else the default. An unknown id is therefore not an error but
  // falls through to the next step.
  if (profile && known_profile(app, *profile)) {
    who = std::move(*profile);
  } else if (const auto active = app.window.tabs.active();
             active && app.window.tabs.find(*active) != nullptr && !app.window.tabs.find(*active)->incognito) {
    who = app.window.tabs.find(*active)->profile;
  } else {
    who = core::profiles::default_profile_id(app.profiles);
  }
  const core::spaces::Added added = core::spaces::add_space(app.settings.spaces, who, "");
  if (!added.added) {
    // The limit covers extra spaces only, so the default space adds one to the number logged.
    core::log::info(kLog, "hồ sơ {} đã có đủ {} space", who, core::spaces::kMaxExtraSpaces + 1);
    return;
  }
  core::log::info(kLog, "space mới {} trong hồ sơ {}", added.id, who);
  app.settings_dirty = true;
  const core::tabs::Tab* given = tab ? app.window.tabs.find(*tab) : nullptr;
  // The given tab is moved only if this window has it, it is not incognito and its profile is the
  // one chosen above. Otherwise go_to_space finds no tab in the new space and opens one.
  if (given != nullptr && given->profile == who && !given->incognito) {
    (void)app.window.tabs.set_space(given->id, added.id);
    show_tab(app, *tab);
  } else {
    go_to_space(app, who, added.id);
  }
  app.window.ui_dirty = true;
  app.session_dirty = true;
  app::send_to_shell(app, Value{{"fresh", true}, {"id", added.id}, {"profile", who}, {"type", "editSpace"}});
}

void edit_space(app::AppState& app, std::string_view profile, std::uint32_t id) {
  if (!space_of_known_profile(app, profile, id)) return;
  app::send_to_shell(app, Value{{"id", id}, {"profile", profile}, {"type", "editSpace"}});
}

void update_space(app::AppState& app, std::string_view profile, std::uint32_t id, std::optional<std::string> name,
                  std::optional<std::string> color) {
  if (!known_profile(app, profile)) return;
  // A false result leaves the flags alone, so a refused update causes no write and no repaint.
  if (!core::spaces::update_space(app.settings.spaces, profile, id, name, color)) return;
  app.settings_dirty = true;
  multiwin::mark_all_windows(app);
}

void delete_space(app::AppState& app, std::string_view profile, std::uint32_t id) {
  // The default space has no entry of its own to remove and is where the tabs of deleted spaces
  // return to.
  if (id == 0) return;
  // The entry must go before the windows are walked, because clear_gone_spaces decides by looking
  // the space up in this list.
  const std::size_t removed =
      std::erase_if(app.settings.spaces, [&](const core::spaces::Space& s) { return s.profile == profile && s.id == id; });
  if (removed == 0) return;
  core::log::info(kLog, "xoá space {} của hồ sơ {}", id, profile);
  app.settings_dirty = true;
  bool any = false;
  // The call stands left of the || on purpose: the other way round, the first window with a change
  // would short-circuit the rest, and their tabs would keep a deleted id.
  multiwin::for_each_window(app, [&](app::BrowserWindow& w) { any = clear_gone_spaces(app, w) || any; });
  if (any) app.session_dirty = true;
  multiwin::mark_all_windows(app);
}

void move_tab_to_space(app::AppState& app, std::uint64_t tab, std::uint32_t space) {
  const core::tabs::Tab* t = app.window.tabs.find(tab);
  if (t == nullptr || t->incognito || t->space == space) return;
  if (!core::spaces::space_exists(app.settings.spaces, t->profile, space)) return;
  // Profile and former space are copied before set_space changes the tab that t points to; the
  // lookup below needs the old values.
  const std::string profile = t->profile;
  const std::uint32_t former = t->space;
  const bool was_active = app.window.tabs.active() == tab;
  if (!app.window.tabs.set_space(tab, space)) return;
  if (was_active) {
    // When the active tab moves away, the user stays in the former space on its most recent tab.
    // If that space is now empty, the moved tab remains active.
    if (const auto back = app.window.tabs.recent_in_space(profile, former)) app::activate_tab(app, *back);
  }
  app.window.ui_dirty = true;
  app.session_dirty = true;
}

}  // namespace talvo_browser::win::spaces
