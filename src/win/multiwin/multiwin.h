#pragma once
// Several browser windows over one application state: the current window's record sits
// inline, every other one is parked. Activation swaps a parked record in; the lookups find
// the window that holds a view. Nothing here touches a native window, a web view or the
// focus: activation only changes which window the rest of the program sees as current.

#include <cstdint>
#include <optional>
#include <vector>

#include "win/state/state.h"

namespace talvo_browser::win::multiwin {

using app::WindowId;

// Makes the window current: true when it is (now) current, false when no window has that id
// (nothing changes then). The parked record is taken out with the last one moved into its
// slot, exchanged whole with the current window, and appended.
// Only where a window becomes current for what follows: the loop's routing of an event or a
// tab's command to its window (the mini player's mute and a side app's links included), or
// the user's action that brings a window forward. Work done for another window takes its
// record, or runs under a CurrentWindow guard.
bool activate_window(app::AppState& app, WindowId id);

// Makes the window holding the tab current, for an event about the tab: false when no window
// holds it.
bool activate_window_of_tab(app::AppState& app, std::uint64_t tab);

// Makes a window current for the guard's lifetime and the one current before it current
// again afterwards, for the work that must see that window as current (relayout, closing a
// window). Guards nest last in, first out; a swap under a guard that is not undone by the
// time the guard ends is a fault of the code inside and is reported. False when no window has
// the id (nothing changes then, nor at the end).
class CurrentWindow {
 public:
  CurrentWindow(app::AppState& app, WindowId id);
  ~CurrentWindow();
  CurrentWindow(const CurrentWindow&) = delete;
  CurrentWindow& operator=(const CurrentWindow&) = delete;
  explicit operator bool() const { return made_; }

 private:
  app::AppState& app_;
  WindowId before_;
  WindowId id_;
  bool made_;
};

// Every window, the current one first and then the parked ones in list order, handed to `f`
// without making any of them current.
template <typename F>
void for_each_window(app::AppState& app, F&& f) {
  f(app.window);
  for (app::BrowserWindow& w : app.windows) f(w);
}

// The ids of every window, the current one first: for a pass that makes each current in
// turn under its own guard (the list is taken first since a pass may close a window).
std::vector<WindowId> window_ids(const app::AppState& app);

// The record of the window, current or parked, or null.
app::BrowserWindow* window_by_id(app::AppState& app, WindowId id);

// Records that the window has the focus: its id moves to the end of the focus order. Small
// and peek windows are left out; an id that names no window is still recorded.
void note_focus(app::AppState& app, WindowId id);

// The normal window a tab or a command goes to from a small or peek window, and the main
// window: the most recently focused normal window that still exists; else the current window
// when it is normal; else the first normal parked window; none when no window is normal.
std::optional<WindowId> normal_window(const app::AppState& app);

// The main window: the normal window, else the current one.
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

// Marks every window for a fresh shell state.
void mark_all_windows(app::AppState& app);

// The one way to ask for a further window: queued for the event loop, which carries it out
// after the current event; the current window wakes at once so that nothing waits for it.
void new_window(app::AppState& app, app::WindowRequest request);

}  // namespace talvo_browser::win::multiwin
