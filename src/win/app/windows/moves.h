#pragma once
// Folder app/windows/: what the tabs' and the chrome's code do across the windows over one
// state (namespace multiwin, as the windows' lookups in multiwin/multiwin.h): moving a tab
// between them, the drop of a torn-off tab on another window's tab strip (tab_drop.h, in
// namespace app as before) and closing one (close.h, whose hooks the wiring lists).
//
// Moving one tab live, page and all, from the current window to another: take it out here,
// make the other window current, put it in there. The page is never reloaded.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/tabs/tab.h"
#include "win/state/fwd.h"
#include "win/state/window.h"

namespace talvo_browser::win::multiwin {

// A tab on its way between two windows, with what travels with it.
struct MovedTab {
  core::tabs::Tab tab;
  std::optional<content::ContentView> view;
  std::optional<app::SecurityDetails> security;
};

// Takes the tab out of the current window: its view is hidden and kept, its picture timers are
// dropped, and the window shows the tab that follows. None when the window has no such tab.
std::optional<MovedTab> hide_moved_page(app::AppState& app, std::uint64_t tab);

// Puts the tab into the current window and shows it. A view that cannot be moved under this
// window is dropped (the tab comes without it and loads again when shown).
void reparent_tab_page(app::AppState& app, MovedTab moved);

// A tab of the current window into a window of its own. With several tabs a new window is
// queued; a lone tab's window itself follows the mouse when `drag` (not in window full screen).
void detach_tab(app::AppState& app, std::uint64_t tab, bool drag);

// The active tab of a small or quick-view window becomes a tab of a normal window, and the
// window it leaves closes.
void to_main_window(app::AppState& app);

// A quick view of the link, for a tab of the current window. Only http(s) addresses of at most
// 8192 bytes; a second ask within 600 ms is ignored; one quick view per window it comes from.
void open_link_in_new_window(app::AppState& app, std::uint64_t tab, std::string_view url);

// Gives the current window the foreground unless it is hidden, minimised or has it already.
// A refused focus ends there.
void focus_current_window(app::AppState& app);
// The same after restoring a minimised window.
void bring_to_front(app::AppState& app);

}  // namespace talvo_browser::win::multiwin
