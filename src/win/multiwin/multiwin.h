#pragma once
// Several browser windows over one application state: the current window's record sits
// inline, every other one is parked. Activation swaps a parked record in; the lookups find
// the window that holds a view. Nothing here touches a native window, a web view or the
// focus: activation only changes which window the rest of the program sees as current.

#include <cstdint>

#include "win/state/state.h"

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

// The tab in whichever window holds it (the current window first, then the parked ones in
// list order), or null.
const core::tabs::Tab* tab_by_id(const app::AppState& app, std::uint64_t tab_id);

// The tab's content web view in whichever window holds it, or null. Each view sits in a node
// of its window's table that a switch hands over whole, so the view stays where it is while
// it lives, whichever window is current.
content::ContentView* webview_by_id(app::AppState& app, std::uint64_t view_id);

// Makes every window current once (the current one first, then the parked ones in list
// order), marking each for a fresh shell state, and ends with the starting window current
// again: the result of that last activation.
bool visit_all_windows(app::AppState& app);

// The one way to ask for a further window: queued for the event loop, which carries it out
// after the current event; the current window wakes at once so that nothing waits for it.
void new_window(app::AppState& app, app::WindowRequest request);

}  // namespace talvo_browser::win::multiwin
