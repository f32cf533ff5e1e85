#include "win/app/chrome/messages.h"

#include <algorithm>
#include <functional>
#include <vector>
#include <limits>

#include "core/ipc/scripts.h"
#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/paths/store.h"
#include "core/profiles.h"
#include "core/settings/value.h"
#include "win/state/fwd.h"
#include "win/multiwin/multiwin.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::app {
namespace {

constexpr std::size_t kPopupsKept = 8;

// A tab without an entry in the window's view map is skipped. The send then looks the view up
// again by id.
void send_to_internal_tabs(AppState& app, const BrowserWindow& w, const core::json::Value& message) {
  for (const core::tabs::Tab& tab : w.tabs.tabs()) {
    auto view = w.views.find(tab.id);
    if (view != w.views.end() && content::shows_internal(view->second)) send_to_view(app, tab.id, message);
  }
}

}  // namespace

bool is_internal_page(std::string_view url) { return core::omnibox::is_internal_url(url); }

void send_to_view(AppState& app, std::uint64_t view_id, const core::json::Value& message) {
  content::ContentView* view = multiwin::webview_by_id(app, view_id);
  // What the program tells its pages (settings, history, downloads, ...) is for its pages
  // alone: a tab that has gone on to a web page since it asked gets none of it.
  if (view == nullptr || !content::shows_internal(*view)) return;
  view->web->execute_script(core::ipc::page_call_script<core::ipc::PageFunction::Receive>(message));
}

void send_text_to_view(AppState& app, std::uint64_t view_id, std::string_view message) {
  content::ContentView* view = multiwin::webview_by_id(app, view_id);
  if (view == nullptr || !content::shows_internal(*view)) return;
  view->web->execute_script(core::ipc::receive_call_script(message));
}

void send_to_shell(AppState& app, const core::json::Value& message) {
  if (app.window.shell_view) app.window.shell_view->execute_script(core::ipc::receive_script(message));
}

void broadcast_to_internal_pages(AppState& app, const core::json::Value& message) {
  // A page whose document is still loading misses this message, and its pageReady must not
  // then be answered with the state its document was built from: the answer is built anew.
  app.served_newtab_states.clear();
  send_to_internal_tabs(app, app.window, message);
  for (std::size_t i = 0; i < app.windows.size(); ++i) send_to_internal_tabs(app, app.windows[i], message);
}

void feed_pages(AppState& app) {
  // The ids are copied first because a feed's call may change page_feeds while this loop runs;
  // each id is looked up again before use.
  std::vector<std::uint64_t> views;
  for (const auto& [view, feed] : app.page_feeds) views.push_back(view);
  for (std::uint64_t view : views) {
    auto it = app.page_feeds.find(view);
    if (it == app.page_feeds.end()) continue;
    content::ContentView* shown = multiwin::webview_by_id(app, view);
    // The call may replace the feed (its page asked again): only a finished one goes.
    std::function<bool(AppState&)> next = it->second;
    // The order matters: the feed's step runs only while its view exists and still shows an
    // internal page. Otherwise the result is false and the feed is dropped without running.
    const bool more = shown != nullptr && content::shows_internal(*shown) && next(app);
    if (!more) app.page_feeds.erase(view);
  }
}

void note_blocked_popup(AppState& app, std::uint64_t tab_id, std::string address, std::string_view reason) {
  // Only the reason is logged, not the address.
  core::log::info(kLogTarget, "chặn cửa sổ bật lên ({})", reason);
  bool was_empty = false;
  const bool found = app.window.tabs.update_tab(tab_id, [&](core::tabs::Tab& tab) {
    was_empty = tab.popups.empty();
    // Removing equal entries before the insert keeps addresses unique, newest first. A repeated
    // address moves to the front, and a ninth distinct one pushes out the oldest.
    std::erase(tab.popups, address);
    tab.popups.insert(tab.popups.begin(), std::move(address));
    if (tab.popups.size() > kPopupsKept) tab.popups.resize(kPopupsKept);
    // Stops at the maximum instead of wrapping to 0.
    if (tab.blocked < std::numeric_limits<std::uint32_t>::max()) ++tab.blocked;
  });
  // A tab that is not in the current window leaves the statistics untouched.
  if (!found) return;

  const std::uint64_t today = core::paths::day_of(app.clock.now_ms());
  if (app.stats.day == today) {
    ++app.stats.today_blocked;
  } else {
    // Both daily counters share this day stamp, so they restart together; this pop-up is the new
    // day's first, hence 1.
    app.stats.day = today;
    app.stats.today_blocked = 1;
    app.stats.today_cookies_blocked = 0;
  }
  ++app.stats.total_blocked;
  app.window.ui_dirty = true;

  // was_empty was read before the insert, so later pop-ups of the tab stay silent until its list
  // is emptied.
  if (was_empty && app.window.tabs.active() == tab_id && !app.window.popup.open) {
    core::json::Value m = core::json::Value::object();
    m["reason"] = std::string(reason);
    m["type"] = "popupsBlocked";
    send_to_shell(app, m);
  }
}

void broadcast_settings(AppState& app) {
  core::json::Value profiles = core::json::Value::array();
  for (const auto& p : app.profiles.profiles) profiles.push_back(core::profiles::profile_to_json(p));
  broadcast_to_internal_pages(app, core::json::Value{{"type", "settings"},
                                                     {"settings", core::settings::settings_to_value(app.settings)},
                                                     {"profiles", std::move(profiles)}});
}

}  // namespace talvo_browser::win::app
