#pragma once
// Several browser windows over one application state: the current window's record sits
// inline, every other one is parked. Activation swaps a parked record in; the lookups find
// the window that holds a view. Nothing here touches a native window, a web view or the
// focus: activation only changes which window the rest of the program sees as current.

#include <cstdint>

#include "win/app/state.h"

namespace talvo_browser::win::multiwin {

using app::WindowId;

// Makes the window current: true when it is (now) current, false when no window has that id
// (nothing changes then). The parked record is taken out with the last one moved into its
// slot, exchanged whole with the current window, and appended.
bool activate_window(app::AppState& app, WindowId id);

// Records that the window has the focus: its id moves to the end of the focus order. Small
// and peek windows are left out; an id that names no window is still recorded.
void note_focus(app::AppState& app, WindowId id);

// The main window: the most recently focused normal window that still exists; else the
// current window when it is normal; else the first normal parked window; else the current.
WindowId main_window(const app::AppState& app);

// The window that had the focus most recently, of any kind, while it exists; else the main
// window.
WindowId last_focused_window(const app::AppState& app);

struct WindowOfView {
  bool found = false;
  WindowId window = 0;
  friend bool operator==(const WindowOfView&, const WindowOfView&) = default;
};

// The window that holds the view: for a tab id the window whose tab list has it (the current
// window first, then the parked ones in list order); for a side-panel view the window that
// hosts the panel, when it still exists ({false, its id} otherwise).
WindowOfView window_of_tab(const app::AppState& app, std::uint64_t view_id);

// The tab's content web view in whichever window holds it, or null. It lives in the current
// state or a parked record, so it is valid only until the next activation.
content::ContentView* webview_by_id(app::AppState& app, std::uint64_t view_id);

}  // namespace talvo_browser::win::multiwin
