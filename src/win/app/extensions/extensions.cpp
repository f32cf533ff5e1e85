/*
 * Keeps each profile's extension records in memory and brings the engine's set in line with them.
 * sync_extensions asks the engine for its list, apply_extension_list removes what is not wanted
 * and starts the missing loads, and extension_loaded takes in each answer and tells the internal
 * pages. Engine calls need a live, non-private tab of the profile; without one they are skipped,
 * and a sync can happen later. The synced marks, pending counts and load errors that tie these
 * steps together live in AppState.
 */
#include "win/app/extensions/extensions.h"

#include <chrono>
#include <set>

#include "core/extensions/install.h"
#include "core/extensions/records.h"
#include "core/log/log.h"
#include "core/paths/paths.h"
#include "win/app/extensions/extension_list.h"
#include "win/state/fwd.h"
#include "win/app/chrome/messages.h"
#include "win/state/state.h"
#include "win/content/extensions.h"

namespace talvo_browser::win::app {
namespace {

namespace ext = core::extensions;
using core::json::Value;

// Counted from the start of the application, not from the start of a load.
constexpr auto kReloadWindow = std::chrono::seconds(30);

// The current window is held apart from app.windows, so both have to be visited; it comes first,
// which sets the order of tabs_of_profile.
template <typename F>
void each_window(AppState& app, F&& f) {
  f(app.window);
  for (BrowserWindow& w : app.windows) f(w);
}

// Null when the profile has no non-private tab with a web view, so callers must check it.
content::ContentView* live_view(AppState& app, std::string_view profile) {
  std::vector<content::ContentView*> views = tabs_of_profile(app, profile);
  return views.empty() ? nullptr : views.front();
}

// The profile's pages that were open before its extensions were loaded get them on a reload.
void reload_profile_pages(AppState& app, std::string_view profile) {
  each_window(app, [&](BrowserWindow& w) {
    for (const core::tabs::Tab& tab : w.tabs.tabs()) {
      // The "http" prefix lets https addresses through as well; private tabs and internal pages
      // are left alone.
      if (tab.incognito || tab.profile != profile || !tab.url.starts_with("http") || is_internal_page(tab.url)) continue;
      auto view = w.views.find(tab.id);
      if (view == w.views.end() || !view->second.web) continue;
      core::log::info(kLogTarget, "tiện ích: tải lại tab {} để tiện ích có hiệu lực", tab.id);
      view->second.state->user_navigation = true;
      view->second.web->reload();
    }
  });
}

}  // namespace

// The records are read from disk only when the profile is not in the map yet. Callers change the
// returned list in place and then call save_extensions to keep the change.
std::vector<ext::Extension>& extensions_of(AppState& app, std::string_view profile) {
  auto it = app.extensions.find(std::string(profile));
  if (it == app.extensions.end()) {
    it = app.extensions.emplace(std::string(profile), ext::load(core::paths::profile_dir(app.data_dir, profile)).list).first;
  }
  return it->second;
}

void save_extensions(AppState& app, std::string_view profile) {
  ext::save(ext::Store{core::paths::profile_dir(app.data_dir, profile), extensions_of(app, profile)});
}

// The pointers lead into the windows' own view maps, so use them at once and do not keep them past
// a change to the tabs.
std::vector<content::ContentView*> tabs_of_profile(AppState& app, std::string_view profile) {
  std::vector<content::ContentView*> out;
  each_window(app, [&](BrowserWindow& w) {
    for (const core::tabs::Tab& tab : w.tabs.tabs()) {
      if (tab.incognito || tab.profile != profile) continue;
      auto view = w.views.find(tab.id);
      if (view != w.views.end() && view->second.web) out.push_back(&view->second);
    }
  });
  return out;
}

void sync_extensions(AppState& app, std::string_view profile) {
  if (app.safe_mode || app.extension_synced.contains(std::string(profile))) return;
  content::ContentView* view = live_view(app, profile);
  // Returns before the profile is marked, so a later call with a tab open can still do the work.
  if (view == nullptr) return;
  // Marked before the engine is asked and left marked on failure, so repeated calls neither ask
  // nor warn again.
  app.extension_synced.insert(std::string(profile));
  if (content::list_webview_extensions(*view, profile, app.proxy)) return;
  if (!extensions_of(app, profile).empty()) core::log::warn(kLogTarget, "{}", kNoExtensionSupport);
}

// Compares ids in both directions. With A and B in the engine, and A enabled but B disabled in the
// records, B is removed and A stays.
void apply_extension_list(AppState& app, const std::string& profile, const std::vector<ExtensionInfo>& extensions) {
  content::ContentView* view = live_view(app, profile);
  if (view == nullptr) return;
  const std::vector<ext::Extension>& list = extensions_of(app, profile);
  std::set<std::string, std::less<>> held;
  for (const ExtensionInfo& e : extensions) held.insert(e.id);
  auto to_add = ext::folders_to_load(list, held, core::paths::profile_dir(app.data_dir, profile));
  std::set<std::string, std::less<>> wanted;
  for (const ext::Extension& e : list) {
    // Records without an id cannot be matched with anything the engine reports.
    if (e.enabled && !e.id.empty()) wanted.insert(e.id);
  }
  core::log::info(kLogTarget, "tiện ích ({}): WebView2 đang có {}, cần nạp thêm {}", profile, extensions.size(),
                  to_add.size());
  for (const ExtensionInfo& e : extensions) {
    if (wanted.contains(e.id)) continue;
    core::log::info(kLogTarget, "tiện ích: gỡ khỏi WebView2 {} ({})", e.name, e.id);
    content::remove_webview_extension(*view, e.id);
  }
  // No count is stored for zero loads, since no answer would come to clear it.
  if (to_add.empty()) return;
  // Set before the loads start, so that each answer finds the count.
  app.extension_pending[profile] = static_cast<std::uint32_t>(to_add.size());
  for (const auto& [dir, folder] : to_add) content::add_webview_extension(*view, profile, dir, folder, app.proxy);
}

void extension_loaded(AppState& app, const std::string& profile, const std::string& folder,
                      const std::expected<std::string, std::string>& outcome) {
  if (!outcome) {
    core::log::warn(kLogTarget, "tiện ích: không nạp được {}: {}", folder, outcome.error());
    // Keyed by folder name, as the list message looks it up; a later successful load erases the
    // entry.
    app.extension_errors.insert_or_assign(folder, outcome.error());
  } else {
    app.extension_errors.erase(folder);
    std::vector<ext::Extension>& list = extensions_of(app, profile);
    auto record = std::ranges::find(list, folder, &ext::Extension::dir);
    if (record != list.end()) {
      core::log::info(kLogTarget, "tiện ích: đã nạp {} {} ({})", record->name, record->version, *outcome);
      // The engine's id replaces the recorded one, because removal and the comparison in
      // apply_extension_list go by id. The records are written only when it differs.
      if (!outcome->empty() && *outcome != record->id) {
        record->id = *outcome;
        save_extensions(app, profile);
      }
    }
  }
  // Failed loads count too, so one bad folder does not hold up the reload. With 3 pending, the
  // answers find 3, 2 and 1, and the one that finds 1 is the last. Without an entry, as after a
  // lone enable_extension, no page is reloaded.
  if (auto pending = app.extension_pending.find(profile); pending != app.extension_pending.end()) {
    const bool last = pending->second <= 1;
    // The count is unsigned; the check keeps a zero from wrapping round.
    if (pending->second > 0) --pending->second;
    if (last) {
      app.extension_pending.erase(pending);
      if (app.clock.monotonic() - app.started_at < kReloadWindow) reload_profile_pages(app, profile);
    }
  }
  app.window.ui_dirty = true;
  broadcast_extensions(app, profile);
}

void unload_extension(AppState& app, std::string_view profile, std::string_view id) {
  if (id.empty()) return;
  if (content::ContentView* view = live_view(app, profile)) content::remove_webview_extension(*view, id);
}

void enable_extension(AppState& app, std::string_view profile, std::string_view dir) {
  if (app.safe_mode) return;
  content::ContentView* view = live_view(app, profile);
  if (view == nullptr) {
    // The profile's next tab view lists and loads everything.
    app.extension_synced.erase(std::string(profile));
    return;
  }
  const std::vector<ext::Extension>& list = extensions_of(app, profile);
  auto record = std::ranges::find(list, dir, &ext::Extension::dir);
  // The folder name becomes part of a path below, so a name that is not plain stops here.
  if (record == list.end() || !ext::is_plain_folder_name(record->dir)) return;
  const auto folder = ext::extensions_dir(core::paths::profile_dir(app.data_dir, profile)) / record->dir;
  // The refusal is only stored here; the pages see it with the next list message, which
  // finish_install sends right after this call.
  if (!content::add_webview_extension(*view, profile, record->dir, folder, app.proxy)) {
    app.extension_errors.insert_or_assign(std::string(dir), std::string(kExtensionsNotYet));
  }
}

Value extensions_message(AppState& app, std::string_view profile) {
  // True only for the profile whose install is running; other profiles' pages do not show as busy.
  const bool busy = app.extension_busy && *app.extension_busy == profile;
  return Value{{"busy", busy},
               {"items", extension_list_json(extensions_of(app, profile), profile, app.extension_errors)},
               {"profile", profile},
               {"safeMode", app.safe_mode},
               {"type", "extensions"}};
}

void broadcast_extensions(AppState& app, std::string_view profile) {
  broadcast_to_internal_pages(app, extensions_message(app, profile));
}

}  // namespace talvo_browser::win::app
