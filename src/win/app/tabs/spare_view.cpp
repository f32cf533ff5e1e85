#include "win/app/tabs/spare_view.h"

#include <algorithm>
#include <chrono>

#include "core/log/log.h"
#include "core/omnibox.h"
#include "win/app/chrome/messages.h"
#include "win/app/chrome/theme.h"
#include "win/app/extensions/extensions.h"
#include "win/app/tabs/content_views.h"
#include "win/content/content_view.h"
#include "win/content/page_config.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

// After a spare was let go: whatever the user does next comes first.
constexpr auto kAgain = 1500ms;
// After a spare was taken: a second new tab often follows within a second or two, and should
// find the next one ready; the taken page was drawn already, so only a frame or two of the
// user's own work come first.
constexpr auto kAfterTaken = 200ms;
// While the user types in the address bar, a view made would hold up the suggestions.
constexpr auto kAfterTyping = 600ms;
// A window's first spare waits this long after start-up's late work has run.
constexpr auto kAfterStart = 1000ms;
// After a view could not be made, before the next try.
constexpr auto kAfterFailure = 30s;

bool known_profile(const AppState& app, std::string_view id) {
  return std::ranges::any_of(app.profiles.profiles, [&](const core::profiles::Profile& p) { return p.id == id; });
}

void let_go(BrowserWindow& w, Instant now) {
  if (!w.spare.spare) return;
  w.tabs.release_id(w.spare.spare->view.id);
  w.spare.spare.reset();
  w.spare.not_before = std::max(w.spare.not_before, now + kAgain);
}

// Whether the spare can still become a tab's page as it is.
bool serves(const AppState& app, const SpareView& spare, const std::string& inputs) {
  return spare.view.web && known_profile(app, spare.profile) && spare.inputs == inputs;
}

// The profile a spare is made for now: the active tab's, when the window shows one that is not
// private and has finished loading (the page the user waits for comes first).
std::optional<std::string> wanted_profile(const AppState& app) {
  const BrowserWindow& w = app.window;
  if (w.window_kind != WindowKind::Normal || !w.main_window || !w.shell_ready || !w.view_queue.empty()) {
    return std::nullopt;
  }
  if (app.late_start.pending || app.start_views_held || app.quit || app.quitting || app.close_requested) {
    return std::nullopt;
  }
  const auto active = w.tabs.active();
  const core::tabs::Tab* tab = active ? w.tabs.find(*active) : nullptr;
  if (tab == nullptr || tab->incognito || tab->loading || !known_profile(app, tab->profile)) return std::nullopt;
  return tab->profile;
}

}  // namespace

std::string spare_inputs(const AppState& app) {
  const auto& s = app.settings;
  std::string out = content::page_config_json(content_view_options(app));
  out += dark_now(app) ? "|dark|" : "|light|";
  out += std::to_string(static_cast<int>(s.theme)) + "|" + std::to_string(static_cast<int>(s.tracking_prevention));
  out += s.save_passwords ? "|p1" : "|p0";
  out += s.autofill ? "|a1|" : "|a0|";
  if (app.content) {
    out += app.content->brand_version;
    out += app.content->shield->get()->global_privacy_control ? "|g1|" : "|g0|";
  }
  out += s.download_dir;
  return out;
}

void keep_spare_view(AppState& app) {
  BrowserWindow& w = app.window;
  const Instant now = app.clock.monotonic();
  if (w.spare.not_before == Instant{}) w.spare.not_before = now + kAfterStart;
  const std::optional<std::string> profile = wanted_profile(app);
  // One spare for the whole program, in the window the user works in.
  const bool focused = app.focus_order.empty() || app.focus_order.back() == w.window_id;
  if (w.spare.spare) {
    // A spare of another profile stays while nothing better can be made.
    const bool other = profile && *profile != w.spare.spare->profile && now >= w.spare.not_before;
    if (!focused || other || !serves(app, *w.spare.spare, spare_inputs(app))) let_go(w, now);
    if (w.spare.spare) return;
  }
  if (!focused || !profile || now < w.spare.not_before) return;

  SpareView spare;
  spare.profile = *profile;
  spare.inputs = spare_inputs(app);
  const std::uint64_t id = w.tabs.reserve_id();
  Result<content::ContentView> made = make_content_view(app, {id, *profile, false, {}, 1.0});
  if (!made) {
    w.tabs.release_id(id);
    w.spare.not_before = now + kAfterFailure;
    core::log::warn(kLogTarget, "không chuẩn bị sẵn được trang Tab mới: {}", made.error().chain_form());
    return;
  }
  spare.view = std::move(*made);
  w.spare.spare = std::move(spare);
}

std::optional<content::ContentView> take_spare_view(AppState& app, std::string_view profile, bool incognito) {
  BrowserWindow& w = app.window;
  if (!w.spare.spare || incognito) return std::nullopt;
  const Instant now = app.clock.monotonic();
  if (!serves(app, *w.spare.spare, spare_inputs(app))) {
    let_go(w, now);
    return std::nullopt;
  }
  if (w.spare.spare->profile != profile) return std::nullopt;
  content::ContentView view = std::move(w.spare.spare->view);
  w.spare.spare.reset();
  w.spare.not_before = std::max(w.spare.not_before, now + kAfterTaken);
  return view;
}

void hold_spare_view(AppState& app) {
  SpareSlot& slot = app.window.spare;
  slot.not_before = std::max(slot.not_before, app.clock.monotonic() + kAfterTyping);
}

void adopt_spare_view(AppState& app, std::uint64_t tab, content::ContentView view) {
  BrowserWindow& w = app.window;
  // Only a view that carries the tab's id can stand for it: its handlers name it by that id.
  if (view.id != tab || !w.tabs.find(tab)) return;
  std::string title = view.web ? view.web->title() : std::string();
  const bool loaded = view.state && view.state->loaded_once;
  w.views.insert_or_assign(tab, std::move(view));
  std::string profile;
  w.tabs.update_tab(tab, [&](core::tabs::Tab& t) {
    if (!title.empty()) t.title = std::move(title);
    t.loading = !loaded;
    profile = t.profile;
  });
  sync_extensions(app, profile);
  if (app.newtab_state) {
    if (auto state = app.newtab_state(app, profile)) send_text_to_view(app, tab, *state);
  }
}

void drop_spare_views(AppState& app, std::optional<std::string_view> profile) {
  const Instant now = app.clock.monotonic();
  auto drop = [&](BrowserWindow& w) {
    if (w.spare.spare && (!profile || w.spare.spare->profile == *profile)) let_go(w, now);
  };
  drop(app.window);
  for (BrowserWindow& w : app.windows) drop(w);
}

bool drop_spare_view(AppState& app, std::uint64_t view) {
  auto drop = [&](BrowserWindow& w) {
    if (!w.spare.spare || w.spare.spare->view.id != view) return false;
    let_go(w, app.clock.monotonic());
    return true;
  };
  if (drop(app.window)) return true;
  return std::ranges::any_of(app.windows, drop);
}

}  // namespace talvo_browser::win::app
