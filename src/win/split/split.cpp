/*
 * Keeps a pair of tabs side by side and carries changes to it through to the screen, the keyboard
 * and the saved session. Shell commands, pointer events and page focus change the pair, its ratio
 * or the active tab in the tab list, then mark what must be redrawn or saved. A tab drag fills
 * just the preview record; the pair itself changes on the drop. The divider remembers the last
 * pointer position, because a button event carries none, so a move has to come before the press it
 * belongs to.
 */
#include "win/split/split.h"

#include <chrono>
#include <cmath>

#include "core/ipc/cmd_words.h"
#include "core/log/log.h"
#include "win/app/chrome/layout.h"
#include "win/app/popups/popup.h"
#include "win/app/tabs/tabs.h"
#include "win/limits/limits.h"
#include "win/split/command.h"
#include "win/state/split_view.h"
#include "win/tasks/sampling.h"
#include "win/limits/usage.h"
#include "win/state/state.h"

namespace talvo_browser::win::split {
namespace {

using namespace std::chrono_literals;
using core::ipc::SplitAction;

constexpr std::string_view kLog = "talvo_browser::win::split";
// A second press on the divider within this evens the panes.
constexpr auto kDoublePress = 450ms;

core::tabs::TabList& tabs(app::AppState& app) { return app.window.tabs; }

// The pair of the window with the active tab in it.
bool active_in_pair(const app::AppState& app) {
  // A pair can exist while some other tab is active: with the pair 3 and 7 and tab 9 active, this
  // is false.
  const auto& pair = app.window.tabs.split();
  const auto active = app.window.tabs.active();
  return pair && active && (pair->a == *active || pair->b == *active);
}

// Previews and the steps of a divider drag pass false for `session`, so a stream of pointer events
// redraws the shell without marking the session for saving each time.
void changed(app::AppState& app, bool session) {
  app.window.ui_dirty = true;
  if (session) app.session_dirty = true;
}

void relayout_changed(app::AppState& app, bool session) {
  app::relayout(app);
  changed(app, session);
}

// After a pairing: the tab that joined takes the screen and the keyboard.
void show_joined(app::AppState& app, std::uint64_t tab) {
  // activate_focused_pane and divider_hit do nothing while a preview is on, so it ends before the
  // focus moves.
  app.window.split_preview = {};
  app::hide_popup(app);
  app::activate_tab(app, tab);
  app::focus_active_tab(app);
  relayout_changed(app, true);
}

// The preview left the pair in the tab list alone, so clearing the record and laying out again
// brings back the earlier view. Without a preview there is no relayout, which makes repeated calls
// cheap.
void end_preview(app::AppState& app) {
  if (!app.window.split_preview.on) return;
  app.window.split_preview = {};
  relayout_changed(app, false);
}

void leave_split(app::AppState& app) {
  app.window.split_preview = {};
  if (!tabs(app).split()) return;
  tabs(app).clear_split();
  core::log::info(kLog, "thôi xem song song");
  relayout_changed(app, true);
}

void swap_sides(app::AppState& app) {
  // `pair` is a copy, so the old sides and ratio are still at hand after split_with has changed
  // the list.
  if (const auto pair = tabs(app).split()) {
    (void)tabs(app).split_with(pair->b, pair->a);
    // The ratio is mirrored along with the sides: 0.3 becomes 0.7, and each page keeps its share
    // of the width.
    tabs(app).set_split_ratio(1 - finite_ratio(pair->ratio));
  }
  relayout_changed(app, true);
}

void even(app::AppState& app) {
  if (tabs(app).split()) tabs(app).set_split_ratio(0.5);
  relayout_changed(app, true);
}

// divider_move divides by this, so a missing window or a scale that is zero, negative or not
// finite counts as 1.
double window_scale(const app::AppState& app) {
  const double s = app.window.main_window ? app.window.main_window->scale_factor() : 1.0;
  return std::isfinite(s) && s > 0 ? s : 1.0;
}

// The shell reports positions in its own zoomed pixels; multiplying by this gives window pixels.
// At zoom 1.25, a divider at 400 becomes 500.
double shell_scale(const app::AppState& app) {
  const double s = app.window.shell_zoom;
  return std::isfinite(s) && s > 0 ? s : 1.0;
}

void set_cursor(app::AppState& app, platform::Cursor cursor) {
  if (app.window.main_window) app.window.main_window->set_cursor(cursor);
}

}  // namespace

platform::LogicalRect pane_rect(const app::AppState& app, std::uint64_t tab) {
  const platform::LogicalRect content = app::content_rect(app);
  const auto pair = shown(app);
  if (!pair || (pair->a != tab && pair->b != tab)) return content;
  const Panes p = panes(content, pair->ratio);
  return pair->a == tab ? p.left : p.right;
}

// Both pages are already on screen, so just the active mark moves: no relayout and no
// app::activate_tab. Focus in a tab outside the pair is ignored.
void activate_focused_pane(app::AppState& app, std::uint64_t tab) {
  if (app.window.split_preview.on || app.window.tabs.active() == tab || !active_in_pair(app)) return;
  // active_in_pair has shown that both the pair and the active tab exist, which the dereferences
  // here rely on.
  const auto& pair = *tabs(app).split();
  const std::uint64_t other = *tabs(app).active() == pair.a ? pair.b : pair.a;
  if (tab != other) return;
  tabs(app).activate(tab);
  limits::push_state(app, tab);
  tasks::publish_watchdog_target(app);
  changed(app, true);
}

// A command without the field it needs, such as With without an id, does nothing.
void on_split_command(app::AppState& app, const core::ipc::ChromeCmdTypes::Split& cmd) {
  switch (core::ipc::split_action(cmd.action)) {
    case SplitAction::With:
      if (cmd.id) split_with(app, *cmd.id);
      break;
    case SplitAction::New:
      split_new_tab(app);
      break;
    case SplitAction::Swap:
      swap_sides(app);
      break;
    case SplitAction::Even:
      even(app);
      break;
    case SplitAction::Off:
      leave_split(app);
      break;
    case SplitAction::Divider:
      if (cmd.x) set_ratio(app, *cmd.x * shell_scale(app), cmd.done.value_or(false));
      break;
    case SplitAction::Drag:
      // A drag without a side means the pointer is over neither half, and drag_preview then ends
      // the preview.
      if (cmd.id) drag_preview(app, *cmd.id, cmd.side ? std::optional<std::string_view>(*cmd.side) : std::nullopt);
      break;
    case SplitAction::Drop:
      if (cmd.id) drop_tab(app, *cmd.id);
      break;
    case SplitAction::EndPreview:
      end_preview(app);
      break;
  }
}

// The active tab takes the left pane and the given tab the right. If the tab list refuses the
// pair, the view stays as it was.
void split_with(app::AppState& app, std::uint64_t tab) {
  const auto active = tabs(app).active();
  if (!app.settings.split_view || !active || *active == tab) return;
  if (!tabs(app).split_with(*active, tab)) return;
  core::log::info(kLog, "xem song song: tab {} và tab {}", *active, tab);
  show_joined(app, tab);
}

void split_new_tab(app::AppState& app) {
  const auto active = tabs(app).active();
  const core::tabs::Tab* tab = active ? tabs(app).find(*active) : nullptr;
  if (!app.settings.split_view || tab == nullptr) return;
  const std::uint64_t from = tab->id;
  const auto fresh = app::open_tab(app, std::nullopt, tab->profile, tab->incognito, from, false);
  // When the pairing is refused, the new tab stays open as an ordinary one.
  if (!fresh || !tabs(app).split_with(from, *fresh)) return;
  show_joined(app, *fresh);
}

void toggle(app::AppState& app) {
  if (active_in_pair(app)) {
    leave_split(app);
    return;
  }
  // Also reached when a pair exists but the active tab is outside it.
  split_new_tab(app);
}

void set_ratio(app::AppState& app, double x, bool done) {
  if (!active_in_pair(app) || !std::isfinite(x)) return;
  const platform::LogicalRect content = app::content_rect(app);
  // A position that gives no ratio leaves the old one, yet the last step of a drag still marks the
  // session, so the ratio reached earlier is saved.
  if (const auto ratio = ratio_at(content.x, content.width, x)) tabs(app).set_split_ratio(*ratio);
  relayout_changed(app, done);
}

void drag_preview(app::AppState& app, std::uint64_t dragged, std::optional<std::string_view> side) {
  if (!app.settings.split_view) return;
  app::SplitPreview next;
  const auto active = tabs(app).active();
  if (side && active) {
    // Another tab is dragged against the active one. The active tab cannot be its own partner, so
    // it gets the most recent other tab of its profile.
    const std::optional<std::uint64_t> partner =
        dragged == *active ? tabs(app).recent_other_in_profile(dragged) : active;
    const core::tabs::Tab* d = tabs(app).find(dragged);
    const core::tabs::Tab* p = partner ? tabs(app).find(*partner) : nullptr;
    // If a check fails, `next` stays off and the call ends any preview at the bottom.
    if (d != nullptr && p != nullptr && d->id != p->id && core::tabs::Tab::same_profile_key(*d, *p)) {
      const auto& pair = tabs(app).split();
      next = {.on = true, .dragged = dragged, .ratio = pair ? pair->ratio : 0.5};
      const bool left = *side == "left";
      // `a` is the left pane: dragging tab 9 to the left of tab 4 gives a = 9 and b = 4, to the
      // right a = 4 and b = 9.
      next.a = left ? dragged : p->id;
      next.b = left ? p->id : dragged;
    }
  }
  if (next.on) {
    // Drag reports repeat while the pointer stays in one half; an equal preview needs no new
    // layout.
    if (next == app.window.split_preview) return;
    app.window.split_preview = next;
    relayout_changed(app, false);
    return;
  }
  end_preview(app);
}

void drop_tab(app::AppState& app, std::uint64_t tab) {
  const app::SplitPreview preview = app.window.split_preview;
  app.window.split_preview = {};
  if (!preview.on) return;
  // The sides come from the preview, so the drop gives the arrangement that was shown. Dropping a
  // tab other than the previewed one makes no pair.
  if (tab == preview.dragged && tabs(app).split_with(preview.a, preview.b)) {
    core::log::info(kLog, "xem song song (kéo tab): tab {} và tab {}", preview.a, preview.b);
    show_joined(app, tab);
    return;
  }
  app::relayout(app);
}

void split_link(app::AppState& app, std::uint64_t tab, std::string_view link) {
  const core::tabs::Tab* source = tabs(app).find(tab);
  if (source == nullptr) return;
  // Copied because `source` points into the tab list, which open_tab changes.
  const std::string profile = source->profile;
  const bool incognito = source->incognito;
  if (!app.settings.split_view) {
    (void)app::open_tab(app, std::string(link), profile, incognito, tab, true);
    return;
  }
  const auto fresh = app::open_tab(app, std::string(link), profile, incognito, tab, false);
  if (!fresh) return;
  if (!tabs(app).split_with(tab, *fresh)) {
    core::log::warn(kLog, "không ghép được tab {} với tab {} để xem song song", tab, *fresh);
    return;
  }
  core::log::info(kLog, "xem song song (liên kết): tab {} và tab {}", tab, *fresh);
  show_joined(app, *fresh);
}

bool divider_hit(const app::AppState& app, double x, double y) {
  if (app.window.split_preview.on || !active_in_pair(app)) return false;
  const auto pair = shown(app);
  if (!pair) return false;
  return on_divider(app::content_rect(app), pair->ratio, app.window.insets.top, x, y);
}

void divider_move(app::AppState& app, double x, double y) {
  const double scale = window_scale(app);
  app::SplitDivider& d = app.window.split_divider;
  // Kept for on_mouse_button, which gets no position. At scale 1.5, a physical x of 900 is stored
  // as 600.
  d.cursor_x = x / scale;
  d.cursor_y = y / scale;
  // A drag skips the hover test, so the resize cursor stays even when the pointer runs ahead of
  // the divider.
  if (d.dragging) {
    set_ratio(app, d.cursor_x, false);
    return;
  }
  const bool hit = divider_hit(app, d.cursor_x, d.cursor_y);
  if (hit == d.hovering) return;
  d.hovering = hit;
  set_cursor(app, hit ? platform::Cursor::ResizeEastWest : platform::Cursor::Default);
}

void on_cursor_left(app::AppState& app) {
  app::SplitDivider& d = app.window.split_divider;
  // A drag goes on outside the window; its hover state is settled by the first move after the
  // release.
  if (!d.hovering || d.dragging) return;
  d.hovering = false;
  set_cursor(app, platform::Cursor::Default);
}

void on_mouse_button(app::AppState& app, bool pressed) {
  app::SplitDivider& d = app.window.split_divider;
  if (!pressed) {
    if (!d.dragging) return;
    d.dragging = false;
    // The release repeats the last position with `done` set, which is what marks the session.
    set_ratio(app, d.cursor_x, true);
    return;
  }
  if (!divider_hit(app, d.cursor_x, d.cursor_y)) return;
  app::hide_popup(app);
  const core::Instant now = app.clock.monotonic();
  if (d.last_press && now - *d.last_press < kDoublePress) {
    // Forgetting the press keeps a third one from counting as another double: with presses at 0,
    // 300 and 500 ms, the second evens the panes and the third starts a drag. No drag begins here,
    // so the coming release does nothing.
    d.last_press.reset();
    if (tabs(app).split()) tabs(app).set_split_ratio(0.5);
    relayout_changed(app, true);
    return;
  }
  d.last_press = now;
  d.dragging = true;
}

}  // namespace talvo_browser::win::split
