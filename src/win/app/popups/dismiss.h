#pragma once
// Popups and quick-view windows go away when the user turns elsewhere. Focus events miss a
// click into another program or outside the page's menu, so two duties of the tick poll.

#include "win/state/fwd.h"
#include <optional>

#include "platform/geometry.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {

// Whether the desktop's foreground window is the browser's, for the current window's own
// native windows (main, popup, floating chrome): 1 ours, 0 another program's, 2 none.
int foreground_is_app(const AppState& app);

// On focus loss: while a popup is open, or in a quick-view window, the foreground is checked
// soon (220 ms, 150 ms in a quick-view window).
void arm_foreground_poll(AppState& app);

// The tick's foreground poll of the current window, when its deadline has come: closes a
// quick view that lost the foreground after having had it, hides a popup when another
// program took the foreground.
void foreground_poll(AppState& app);

// The tick's watch over the page context menu held for the current window: a click outside
// its popup (after the first 250 ms) hides it; a menu closed some other way is answered
// with no command.
void context_menu_watch(AppState& app);

// The pointer on the screen; none when it cannot be read.
std::optional<platform::PhysicalPoint> pointer_position(AppState& app);
// Forgets the button presses seen so far, so that the right-click that opened a menu is not
// taken for a click outside it.
void discard_pointer_presses(AppState& app);

}  // namespace talvo_browser::win::app
