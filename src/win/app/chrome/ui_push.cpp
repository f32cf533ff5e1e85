// Pushing the shell's state: the inputs read from the application state, and the tick's rule.

#include <chrono>

#include "win/app/tabs/bookmarks.h"
#include "win/app/chrome/layout.h"
#include "win/app/chrome/messages.h"
#include "win/app/tabs/thumbnails.h"
#include "win/state/state.h"
#include "win/app/chrome/ui_delta.h"
#include "win/app/chrome/ui_state.h"
#include "win/sys/sys.h"

namespace talvo_browser::win::app {
namespace {

using core::json::Value;

Value filters_json(const AppState& app) {
  Value lists = Value::array();
  for (const auto& id : app.filter_lists) lists.push_back(id);
  return Value{{"status", app.filter_status},
               {"rules", app.filter_rules},
               {"lists", std::move(lists)},
               {"busy", app.filters_updating}};
}

// The result points into app (tabs, settings, usage) and its callbacks capture app by reference,
// so it must be used up before any of that changes or goes away.
UiInputs inputs_of(AppState& app) {
  UiInputs in;
  const BrowserWindow& w = app.window;
  in.tabs = &w.tabs;
  in.profiles = &app.profiles;
  in.settings = &app.settings;
  in.window.kind = w.window_kind;
  in.window.window_fullscreen = w.window_fullscreen;
  in.window.page_fullscreen = w.page_fullscreen.has_value();
  in.window.windows11 = app.windows11;
  in.window.float_window = w.float_window != nullptr;
  // Without a native window, maximized and system_dark keep the defaults of UiInputs.
  if (w.main_window) {
    in.window.maximized = w.main_window->maximized();
    in.window.system_dark = w.main_window->dark_theme();
  }
  in.layout.content = content_rect(app);
  in.layout.top_inset = w.insets.top;
  in.layout.client = client_size(app);
  in.layout.shell_scale = w.shell_zoom;
  in.security = &w.security;
  in.downloads = app.downloads.records();
  in.extensions = [&app](std::string_view profile) -> std::span<const core::extensions::Extension> {
    auto it = app.extensions.find(std::string(profile));
    // A profile with no entry gives an empty span, and the lookup adds none to the map.
    if (it == app.extensions.end()) return {};
    return it->second;
  };
  if (app.services) in.limits.today = sys::local_date(app.services->desktop, app.clock);
  in.limits.usage = &app.usage.usage;
  in.update = &app.update;
  in.snoozed_update = app.snoozed_update;
  in.crash_restore = app.crash_restore;
  in.overview = w.overview_open;
  in.split_preview = w.split_preview;
  in.safe_mode = app.safe_mode;
  in.store_install_busy = app.extension_busy.has_value();
  in.stats = app.stats.serialize();
  // The shell's first state shows the bar and the star, so a profile's tree is read here once.
  in.bookmarks = [&app](std::string_view profile) -> const core::bookmarks::Bookmarks* {
    return &bookmarks_for(app, profile);
  };
  in.side = side_panel_state(app);
  // The media part comes through a function pointer; when it is null, in.media stays as
  // constructed.
  if (auto media = shell_state_parts().media) in.media = media(app);
  in.filters = filters_json(app);
  return in;
}

}  // namespace

bool push_ui_state(AppState& app) {
  // This call already records the message in shell_sent as sent. A message built here and then not
  // delivered would leave the next delta with a base the shell does not hold.
  const Value message = next_ui_message(inputs_of(app), app.window.shell_sent);
  if (message.is_null()) return false;
  send_to_shell(app, message);
  refresh_hover_preview(app);
  return true;
}

// Works on the current window alone: its dirty mark, last push time, cost and wake time. Returns
// true only when a message went out.
bool push_ui_state_if_due(AppState& app) {
  const WindowId id = app.window.window_id;
  const Instant now = app.clock.monotonic();
  // Stays empty for a window with no recorded push.
  std::optional<Instant> last;
  if (auto it = app.ui_pushed_at.find(id); it != app.ui_pushed_at.end()) last = it->second;
  const PushDecision d =
      ui_push_due(app.window.ui_dirty, app.window.shell_ready, app.stats_windows.contains(id), last, now,
                  app.window.ui_push_cost);
  // A wake time only moves earlier here, and Instant{} counts as none set: with 500 ms stored, a
  // wake at 300 ms replaces it and one at 700 ms does not.
  if (d.wake && (app.window.wake_at == Instant{} || *d.wake < app.window.wake_at)) app.window.wake_at = *d.wake;
  if (!d.push) return false;
  app.stats_windows.erase(id);
  // Cleared before the push, so that a mark set while it runs survives for a later call.
  app.window.ui_dirty = false;
  // A mark that changed nothing sends nothing, and the next change need not wait for it.
  const bool sent = push_ui_state(app);
  // Measured even when nothing was sent, since building and comparing the state takes time too;
  // the next decision reads it.
  app.window.ui_push_cost = app.clock.monotonic() - now;
  if (!sent) return false;
  // Stores the time from before the push, so the spacing counts from its start and not its end.
  app.ui_pushed_at[id] = now;
  // The tabs a message could not take go with the next pushes, spaced as any others.
  if (app.window.shell_sent.behind) {
    // Marked again because no further change may come to trigger the rest: 450 tabs added to a
    // list the shell already holds, none of them active or in the split, go out as 200, 200 and
    // 50.
    app.window.ui_dirty = true;
    const PushDecision next = ui_push_due(true, true, false, now, now, app.window.ui_push_cost);
    if (next.wake && *next.wake < app.window.wake_at) app.window.wake_at = *next.wake;
  }
  return true;
}

}  // namespace talvo_browser::win::app
