/*
 * Takes each event of the platform's loop, finds the window it concerns and makes that window
 * current before a handler runs, since the handlers work on app.window. What they only asked for
 * through flags and queues in AppState (closing, new windows, the mini player, sign-in windows,
 * quitting) is carried out afterwards in handle_event, which has the platform at hand. An event
 * that is dropped, or that a side window takes, returns before that stage; any other ends by
 * quitting or by setting the next wake-up.
 */
#include "win/wiring/loop/handler.h"

#include <algorithm>
#include <chrono>

#include "core/log/log.h"
#include "win/app/chrome/layout.h"
#include "win/wiring/loop/loop.h"
#include "win/app/chrome/mini_player.h"
#include "win/app/popups/dismiss.h"
#include "win/app/popups/popup.h"
#include "win/app/popups/sign_in.h"
#include "win/wiring/loop/dispatch.h"
#include "win/wiring/start/quit.h"
#include "win/app/chrome/theme.h"
#include "win/app/chrome/window_requests.h"
#include "win/wiring/loop/tick.h"
#include "win/media/media.h"
#include "win/multiwin/multiwin.h"
#include "win/app/windows/close.h"
#include "win/side/panel.h"
#include "win/split/split.h"
#include "win/sys/sys.h"
#include "win/tasks/sampling.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;
namespace we = platform::window_event;

enum class Part { Main, Popup, Float };

struct Found {
  WindowId window = 0;
  Part part = Part::Main;
};

std::optional<Part> part_of(const BrowserWindow& w, platform::WindowId handle) {
  if (w.main_window && w.main_window->id() == handle) return Part::Main;
  if (w.popup_window && w.popup_window->id() == handle) return Part::Popup;
  if (w.float_window && w.float_window->id() == handle) return Part::Float;
  return std::nullopt;
}

// The current window is kept in app.window and the others in app.windows, so both places are
// searched. The result carries an id, which activate_window takes, rather than a reference into
// either place.
std::optional<Found> find_native(const AppState& app, platform::WindowId handle) {
  if (auto p = part_of(app.window, handle)) return Found{app.window.window_id, *p};
  for (const BrowserWindow& w : app.windows) {
    if (auto p = part_of(w, handle)) return Found{w.window_id, *p};
  }
  return std::nullopt;
}

// Steps 1 and 2: the mini player's and the sign-in windows' own events. True when the event
// was one of theirs.
bool side_window_event(AppState& app, const platform::WindowEvent& e) {
  if (app.mini_player.window && app.mini_player.window->id() == e.window) {
    if (std::holds_alternative<we::CloseRequested>(e.kind)) {
      media::close_mini_player(app);
    } else if (auto* moved = std::get_if<we::Moved>(&e.kind)) {
      media::mini_player_moved(app, moved->position.x, moved->position.y);
    }
    // True for every event of the player, even those ignored here, so none is looked up among the
    // browser windows.
    return true;
  }
  for (auto it = app.sign_in_windows.begin(); it != app.sign_in_windows.end(); ++it) {
    if (!it->window || it->window->id() != e.window) continue;
    if (std::holds_alternative<we::CloseRequested>(e.kind) || std::holds_alternative<we::Destroyed>(e.kind)) {
      // The record leaves the list before anything is torn down, so the list never holds a
      // half-closed window; then the view goes before the window that carries it.
      SignInWindowRecord record = std::move(*it);
      app.sign_in_windows.erase(it);
      record.view.reset();
      record.window.reset();
    }
    return true;
  }
  return false;
}

// The window an application event belongs to, and whether the event is dropped when that
// window is gone.
struct Route {
  std::optional<WindowId> window;
  bool needed = false;
};

// A page sends from its tab's window, a chrome view from its own.
Route route_by_sender(const AppState& app, std::optional<std::uint64_t> view, std::optional<std::uint32_t> window) {
  // The window holding the tab now is preferred to the one the sender named, which counts only
  // when no window has the tab. Either way the event is dropped if the window is gone.
  if (view) {
    if (multiwin::WindowOfView w = multiwin::window_of_tab(app, *view); w.found) return {w.window, true};
  }
  if (window) return {*window, true};
  return {};
}

Route route_of(const AppState& app, const AppEvent& event) {
  if (auto* m = std::get_if<AppEvent::ShellIpc>(&event.kind)) return {m->window, true};
  if (auto* m = std::get_if<AppEvent::PopupIpc>(&event.kind)) return {m->window, true};
  if (std::holds_alternative<AppEvent::SideIpc>(event.kind)) return {app.side.host_window, false};
  if (std::holds_alternative<AppEvent::MiniIpc>(event.kind) || std::holds_alternative<AppEvent::ExternalOpen>(event.kind) ||
      std::holds_alternative<AppEvent::MenuCommand>(event.kind)) {
    return {multiwin::main_window(app), false};
  }
  if (auto* s = std::get_if<AppEvent::Shortcut>(&event.kind)) return route_by_sender(app, s->view, s->window);
  if (auto* d = std::get_if<AppEvent::AddressDropped>(&event.kind)) return route_by_sender(app, d->view, d->window);
  // An unknown view gives no window: the event is then handled in whichever window is current, not
  // dropped.
  if (std::optional<std::uint64_t> view = event.view_id()) {
    if (multiwin::WindowOfView w = multiwin::window_of_tab(app, *view); w.found) return {w.window, false};
  }
  return {};
}

// Step 3 for an application event: its window becomes current, since the handlers work on the
// current window. False when the event must be dropped.
bool route_app_event(AppState& app, const AppEvent& event) {
  const Route route = route_of(app, event);
  if (!route.window) return true;
  // If the window is gone, a shell message (needed) is dropped, while a mini player message (not
  // needed) still goes to the handlers in the current window.
  return multiwin::activate_window(app, *route.window) || !route.needed;
}

void main_window_event(AppState& app, const platform::WindowEventKind& kind) {
  if (std::holds_alternative<we::Resized>(kind)) {
    close_popup(app, "cửa sổ đổi kích thước");
    relayout(app);
    app.window.ui_dirty = true;
  } else if (std::holds_alternative<we::ScaleFactorChanged>(kind)) {
    // A new scale moves the floating chrome and changes the glass as much as the size.
    close_popup(app, "cửa sổ đổi kích thước");
    relayout(app);
    sync_float_chrome(app);
    apply_theme(app);
    apply_glass(app);
    app.window.ui_dirty = true;
  } else if (std::holds_alternative<we::Moved>(kind)) {
    close_popup(app, "cửa sổ di chuyển");
    move_float_chrome(app);
  } else if (std::holds_alternative<we::CloseRequested>(kind)) {
    app.close_requested = true;
  } else if (auto* focus = std::get_if<we::FocusChanged>(&kind)) {
    if (!focus->focused) arm_foreground_poll(app);
  } else if (auto* p = std::get_if<we::PointerMoved>(&kind)) {
    side::resize_drag(app, p->x, p->y);
    split::divider_move(app, p->x, p->y);
  } else if (std::holds_alternative<we::PointerLeft>(kind)) {
    side::end_resize(app);
    split::on_cursor_left(app);
  } else if (auto* b = std::get_if<we::MouseInput>(&kind)) {
    if (b->button != we::MouseButton::Left) return;
    side::resize_drop(app, b->pressed);
    split::on_mouse_button(app, b->pressed);
  } else if (auto* t = std::get_if<we::ThemeChanged>(&kind)) {
    // The flag is swapped before the setting is looked at, so it follows the system even while a
    // fixed theme is chosen; the colours change only when the flag did and the setting is System.
    const bool changed = sys::swap_window_flag(app.window.main_window->id(), t->dark);
    if (changed && app.settings.theme == core::settings::Theme::System) {
      apply_theme(app);
      apply_glass(app);
      app.window.ui_dirty = true;
    }
  }
}

// Step 3 and 4 for a window event: false when it belongs to no window of ours.
bool handle_window_event(AppState& app, const platform::WindowEvent& e) {
  std::optional<Found> found = find_native(app, e.window);
  if (!found || !multiwin::activate_window(app, found->window)) return false;
  // Only a normal window's main or floating part counts as focused: a popup, or a window of
  // another kind, leaves the noted one alone.
  if (auto* focus = std::get_if<we::FocusChanged>(&e.kind);
      focus != nullptr && focus->focused && found->part != Part::Popup && app.window.window_kind == WindowKind::Normal) {
    multiwin::note_focus(app, found->window);
  }
  switch (found->part) {
    case Part::Float:
    case Part::Popup:
      if (std::holds_alternative<we::CloseRequested>(e.kind)) {
        if (found->part == Part::Float) {
          // The floating chrome stands for its whole window, so closing it closes that window; a
          // popup closes alone.
          app.close_requested = true;
        } else {
          close_popup(app, "Alt+F4 trên popup");
        }
      } else if (auto* focus = std::get_if<we::FocusChanged>(&e.kind); focus != nullptr && !focus->focused) {
        arm_foreground_poll(app);
      }
      break;
    case Part::Main:
      main_window_event(app, e.kind);
      break;
  }
  return true;
}

}  // namespace

void move_float_chrome(AppState& app) {
  BrowserWindow& w = app.window;
  if (!w.float_window || !w.shell_in_float || w.main_window->minimized() || w.page_fullscreen || w.window_fullscreen) {
    return;
  }
  // Only the place changes: with the main client area at (100, 50) and a float of 1200 by 90, the
  // float goes to (100, 50) and stays 1200 by 90.
  const platform::PhysicalPoint origin = w.main_window->client_origin();
  const platform::PhysicalSize size = w.float_window->client_size();
  w.float_window->set_client_rect({origin.x, origin.y, size.width, size.height});
}

void handle_event(AppState& app, platform::Event<AppEvent> event, platform::Platform& target,
                  platform::LoopControl& control) {
  if (auto* e = std::get_if<AppEvent>(&event)) {
    if (!route_app_event(app, *e)) return;
    handle_app_event(app, std::move(*e));
  } else if (auto* w = std::get_if<platform::WindowEvent>(&event)) {
    if (side_window_event(app, *w)) return;
    if (!handle_window_event(app, *w)) return;
  } else if (std::holds_alternative<platform::EndOfBatch>(event)) {
    tick(app);
  }

  if (app.close_requested) multiwin::close_current_window(app);
  if (!app.window_requests.empty()) {
    // The queue is emptied before the loop, so a request added while a window opens waits in the
    // fresh queue instead of changing the vector being walked.
    std::vector<WindowRequest> requests = std::exchange(app.window_requests, {});
    for (WindowRequest& r : requests) open_window(app, target, std::move(r));
    tasks::publish_watchdog_target(app);
  }
  if (app.mini_player.wanted) {
    // Cleared even when the player is already open, or the wish would come back on each event.
    app.mini_player.wanted = false;
    if (!app.mini_player.window) open_mini_player(app, target);
  }
  if (!app.sign_in_requests.empty()) {
    std::vector<SignInRequest> requests = std::exchange(app.sign_in_requests, {});
    for (SignInRequest& r : requests) open_sign_in_window(app, target, std::move(r));
  }
  if (app.quit) {
    quit(app, control);
    // quit can take the flag back; the loop then goes on and needs its next wake-up, which a quit
    // that stands does not.
    if (!app.quit) {
      control.wait_until(deadline_ms(earliest_wake(app)));
    }
    return;
  }
  control.wait_until(deadline_ms(earliest_wake(app)));
}

}  // namespace talvo_browser::win::app
