/*
 * Tracks what tabs are playing, passes media commands to them and keeps the floating player's page
 * up to date. Reports, removals and silence change app.media, and each real change marks the
 * current window's interface dirty and pushes the state. The push goes out only once the player's
 * page has announced itself ready, and only when something other than the time differs from the
 * last one. Opening the player merely sets a wish here, while closing it takes effect at once.
 */
#include "win/media/media.h"

#include <algorithm>
#include <cmath>

#include "core/ipc/cmd_words.h"
#include "core/ipc/scripts.h"
#include "core/json/writer.h"
#include "core/log/log.h"
#include "core/media/list.h"
#include "win/app/tabs/tabs.h"
#include "win/content/content_view.h"
#include "win/media/sources.h"
#include "win/multiwin/multiwin.h"
#include "win/state/side_view.h"

namespace talvo_browser::win::media {
namespace {

using core::json::Value;
using MiniAction = core::ipc::MiniPlayerAction;

// A clock set before 1970 reads as 1970: no position moves backwards with it.
std::uint64_t now_ms(const app::AppState& app) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, app.clock.now_ms()));
}

void changed(app::AppState& app) {
  app.window.ui_dirty = true;
  push_media_state(app);
}

void tab_media(app::AppState& app, std::string_view action, std::uint64_t key, std::optional<double> value) {
  if (action == "mute") {
    // As when the shell mutes one of its tabs, the tab's window becomes the current one.
    if (!multiwin::activate_window_of_tab(app, key)) return;
    const core::tabs::Tab* tab = app.window.tabs.find(key);
    if (tab == nullptr) return;
    // The action is a toggle: the new value is the opposite of the tab's current flag.
    mute_tab(app, app.window, key, !tab->muted);
  } else if (action == "focus") {
    if (!multiwin::activate_window_of_tab(app, key)) return;
    bring_forward(app);
    multiwin::note_focus(app, app.window.window_id);
    app::activate_tab(app, key);
    app::focus_active_tab(app);
  } else if (content::ContentView* view = multiwin::webview_by_id(app, key)) {
    // Any other action word goes on to the page's view without being checked here; a tab with no
    // view ignores it.
    content::media_action(*view, action, value);
  }
}

}  // namespace

void bring_forward(app::AppState& app) {
  platform::Window* main = app.window.main_window.get();
  if (main == nullptr) return;
  if (main->minimized()) main->set_minimized(false);
  (void)main->focus();
}

void report_media(app::AppState& app, std::uint64_t key, const core::ipc::MediaReport& report) {
  // Only a report that the record counts as a change refreshes the shell and the player.
  if (app.media.record(key, report, now_ms(app))) changed(app);
}

void forget_tab_media(app::AppState& app, std::uint64_t key) {
  if (app.media.remove(key)) changed(app);
}

void touch_tab_media(app::AppState& app, std::uint64_t key, bool audible) {
  // Sound proves nothing has stopped, so only silence can end a playing entry.
  if (audible) return;
  auto found = app.media.entries.find(key);
  if (found == app.media.entries.end() || !found->second.playing) return;
  core::media::MediaEntry& entry = found->second;
  const std::uint64_t now = now_ms(app);
  // A clock set back would wrap the unsigned difference to a huge value; it counts as no time
  // passed instead.
  const std::uint64_t elapsed = now > entry.at ? now - entry.at : 0;
  if (elapsed <= kSilenceTrustedMs) return;
  // The position is worked out while the entry still holds its old time and playing flag, from
  // which it is projected. Changing those first would lose the seconds played since the last
  // report.
  entry.position = std::min(core::media::position_at(entry, now), core::media::kMaxSeconds);
  entry.at = now;
  entry.playing = false;
  changed(app);
}

Value media_object(const app::AppState& app) {
  const std::vector<std::uint64_t> keys = app.media.ordered();
  Value sources = media_sources_json(keys, app);
  Value current = nullptr;
  if (!keys.empty()) {
    for (const Value& s : sources) {
      // The first key is named as current only if it also has a row in sources, so the receiver
      // never gets an id it cannot find there.
      if (s.at("id") == keys.front()) current = keys.front();
    }
  }
  return Value{{"sources", std::move(sources)},
               {"current", std::move(current)},
               {"mini", app.mini_player.window != nullptr},
               {"now", now_ms(app)}};
}

void push_media_state(app::AppState& app) {
  app::MiniPlayer& mini = app.mini_player;
  if (!mini.ready || !mini.view) return;
  Value state = media_object(app);
  state["type"] = "media";
  state["accent"] = app.settings.accent;
  state["motion"] = app.settings.motion;
  Value timeless = state;
  // The time differs on nearly every call, so the comparison uses a copy with it set to 0. The
  // page still receives the real time.
  timeless["now"] = 0;
  auto text = core::json::to_compact(timeless);
  if (!text || *text == mini.last_sent) return;
  mini.view->execute_script(core::ipc::receive_script(state));
  mini.last_sent = std::move(*text);
}

void mini_player_command(app::AppState& app, std::string_view action) {
  auto word = core::ipc::mini_player_action(action);
  if (!word) return;
  app::MiniPlayer& mini = app.mini_player;
  switch (*word) {
    case MiniAction::Open:
      // No window is created here; the wish is only recorded, and not at all while the player is
      // open.
      if (!mini.window) mini.wanted = true;
      break;
    case MiniAction::Close:
      close_mini_player(app);
      break;
    case MiniAction::Toggle:
      if (mini.window) {
        close_mini_player(app);
      } else {
        mini.wanted = true;
      }
      break;
    case MiniAction::Ready:
      mini.ready = true;
      // A page that has just become ready has no state yet. Without clearing the last text, an
      // unchanged state would be held back and the page would stay empty.
      mini.last_sent.clear();
      push_media_state(app);
      break;
    case MiniAction::Drag:
      if (mini.window) {
        if (auto done = mini.window->start_drag_move(); !done) {
          core::log::debug(kLogTarget, "kéo trình phát nổi không được: {}", done.error().message());
        }
      }
      break;
  }
  // Makes the current window's wake due immediately, so a wish set above does not wait for a later
  // tick.
  app.window.wake_at = app.clock.monotonic();
}

void media_command(app::AppState& app, std::string_view action, std::uint64_t key, std::optional<double> value) {
  if (key >= side::kSideViewIdBase) return;
  // NaN and infinities become 0, while a missing value stays missing.
  if (value && !std::isfinite(*value)) value = 0.0;
  tab_media(app, action, key, value);
}

void mute_tab(app::AppState& app, app::BrowserWindow& window, std::uint64_t tab, bool muted) {
  if (window.tabs.find(tab) == nullptr) return;
  // A tab without a live web view still gets its flag changed below.
  if (auto view = window.views.find(tab); view != window.views.end() && view->second.web) {
    content::set_muted(view->second, muted);
  }
  window.tabs.update_tab(tab, [&](core::tabs::Tab& t) { t.muted = muted; });
  window.ui_dirty = true;
  push_media_state(app);
}

void close_mini_player(app::AppState& app) {
  app::MiniPlayer& mini = app.mini_player;
  mini.ready = false;
  mini.wanted = false;
  mini.last_sent.clear();
  // The view goes before the window that hosts it.
  mini.view.reset();
  mini.window.reset();
  app.window.ui_dirty = true;
}

void mini_player_moved(app::AppState& app, std::int32_t x, std::int32_t y) {
  const core::settings::MiniPlayerPos pos{x, y};
  // An unchanged position does not mark the settings for saving.
  if (app.settings.mini_player_pos == pos) return;
  app.settings.mini_player_pos = pos;
  app.settings_dirty = true;
}

}  // namespace talvo_browser::win::media
