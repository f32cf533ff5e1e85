#pragma once
// Closing the current window: its tabs are remembered, its quick views close with it, pages
// still downloading are kept in another window, and the last normal window quits instead.

#include <cstdint>
#include <vector>

#include "win/state/fwd.h"

namespace talvo_browser::win::multiwin {

// What features do as a window closes, listed by the wiring (wiring/start/window_hooks_list.cpp),
// which knows them all, so that closing a window names none of them. Each list runs in order.
struct WindowCloseHooks {
  // Another window is current; the closing one is still parked in the window list.
  std::vector<void (*)(app::AppState&, app::WindowId closing)> on_leave;
  // The closing window's record is out of the list and not yet torn down: what must outlive it
  // is taken out of it.
  std::vector<void (*)(app::AppState&, app::BrowserWindow& closing)> on_remove;
  // The window is gone, the remaining one current and focused.
  std::vector<void (*)(app::AppState&)> on_gone;
};

// The one list, defined by the wiring.
const WindowCloseHooks& window_close_hooks();

void close_current_window(app::AppState& app);

// Closes the window, current or parked; the window current before stays current (when it was
// not the one closed).
void close_window(app::AppState& app, std::uint32_t id);

}  // namespace talvo_browser::win::multiwin
