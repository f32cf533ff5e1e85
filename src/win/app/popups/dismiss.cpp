/*
 * Closes popups, quick-view windows and the page context menu by polling the desktop's foreground
 * window and pointer. Both polls work on the current window and keep themselves going by moving
 * its wake_at forward in time, since the event loop sleeps until the earliest wake-up. Hiding a
 * context popup does not itself answer the menu here: the next context_menu_watch finds the popup
 * gone and drops the menu.
 */
#include "win/app/popups/dismiss.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/log/log.h"
#include "win/app/popups/popup.h"
#include "win/multiwin/multiwin.h"
#include "win/sys/sys.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLog = "talvo_browser::win::app";
constexpr auto kPeekPoll = 150ms;
constexpr auto kPopupPoll = 220ms;
constexpr auto kMenuPoll = 50ms;
constexpr auto kMenuGrace = 250ms;
constexpr std::string_view kContextKind = "context";

void rearm(AppState& app, Instant now) {
  BrowserWindow& w = app.window;
  const Instant at = now + (w.window_kind == WindowKind::Peek ? kPeekPoll : kPopupPoll);
  w.foreground_check_at = at;
  // Only ever brings the wake-up nearer. A wake-up due in 500 ms becomes 220 ms for a popup, while
  // one due in 100 ms stays.
  w.wake_at = std::min(w.wake_at, at);
}

void hide_for(AppState& app, std::string_view reason) {
  core::log::info(kLog, "đóng popup {}: {}", app.window.popup_kind, reason);
  hide_popup(app);
}

}  // namespace

void arm_foreground_poll(AppState& app) {
  const BrowserWindow& w = app.window;
  if (w.window_kind != WindowKind::Peek && !w.popup.open) return;
  rearm(app, app.clock.monotonic());
}

int foreground_is_app(const AppState& app) {
  // Without services the answer is 0, the same as for another program, so foreground_poll would
  // hide an open popup.
  if (app.services == nullptr) return 0;
  std::vector<platform::WindowId> ours;
  for (const auto* w : {app.window.main_window.get(), app.window.popup_window.get(), app.window.float_window.get()}) {
    if (w != nullptr) ours.push_back(w->id());
  }
  return sys::foreground_is_ours(app.services->desktop, ours);
}

void foreground_poll(AppState& app) {
  BrowserWindow& w = app.window;
  const Instant now = app.clock.monotonic();
  if (!w.foreground_check_at || *w.foreground_check_at > now) return;
  // The deadline is used up here; another check happens only if rearm sets a new one.
  w.foreground_check_at.reset();
  if (w.window_kind == WindowKind::Peek) {
    if (w.page_fullscreen) {
      // A full-screen page counts as having had the foreground, without asking the desktop.
      app.peek_seen.insert(w.window_id);
    } else if (app.services != nullptr && w.main_window) {
      switch (sys::foreground_state(app.services->desktop, w.main_window->id())) {
        case 1: app.peek_seen.insert(w.window_id); break;
        case 2: break;
        default:
          // Only a window that was in front before is closed, so one that has just opened and is
          // not yet in front stays.
          if (app.peek_seen.contains(w.window_id)) {
            core::log::info(kLog, "xem nhanh: bấm ra ngoài — đóng");
            app.close_requested = true;
            return;
          }
          break;
      }
    }
    // A quick view is polled for as long as it lives, whatever the answer was.
    rearm(app, now);
  }
  if (!w.popup.open) return;
  switch (foreground_is_app(app)) {
    case 0: hide_for(app, "ứng dụng khác được kích hoạt"); break;
    // With no foreground window the question is still open, so it is asked again. When the
    // foreground is ours, a popup's polling ends until the next arm_foreground_poll.
    case 2: rearm(app, now); break;
    default: break;
  }
}

void context_menu_watch(AppState& app) {
  if (!app.context_menu) return;
  const multiwin::WindowOfView holder = multiwin::window_of_tab(app, app.context_menu->view);
  // The menu may belong to a tab of another window; it is then left for when that window is
  // current.
  if (!holder.found || holder.window != app.window.window_id) return;
  BrowserWindow& w = app.window;
  if (!w.popup.open || w.popup_kind != kContextKind) {
    drop_context_menu(app);
    return;
  }
  const Instant now = app.clock.monotonic();
  // Asks for a tick every 50 ms while the menu is open, including during the grace time.
  w.wake_at = std::min(w.wake_at, now + kMenuPoll);
  if (!w.popup.shown_at || now - *w.popup.shown_at < kMenuGrace) return;
  if (app.services == nullptr) return;
  platform::Pointer& pointer = app.services->desktop.pointer();
  if (!pointer.button_pressed_since_last()) return;
  const std::optional<platform::PhysicalPoint> at = pointer.position();
  if (at && w.popup_window) {
    const platform::PhysicalPoint corner = w.popup_window->outer_position();
    const platform::PhysicalSize size = w.popup_window->outer_size();
    // A press inside the popup is the menu's own. If the pointer or the popup window is not
    // available, the press counts as outside.
    if (platform::PhysicalRect{corner.x, corner.y, size.width, size.height}.contains(*at)) return;
  }
  if (w.popup.open) hide_for(app, "bấm ra ngoài menu chuột phải");
}

std::optional<platform::PhysicalPoint> pointer_position(AppState& app) {
  if (app.services == nullptr) return std::nullopt;
  return app.services->desktop.pointer().position();
}

void discard_pointer_presses(AppState& app) {
  // Reading the presses is what clears them, so the result is dropped on purpose.
  if (app.services != nullptr) (void)app.services->desktop.pointer().button_pressed_since_last();
}

}  // namespace talvo_browser::win::app
