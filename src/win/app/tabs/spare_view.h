#pragma once
// The next new tab's page, made ahead: once start-up is over and the window is idle, one hidden
// view of the active tab's profile loads the new-tab document with its first state, so that a
// new tab shows a page that is already drawn instead of waiting for a renderer's first frame.
// A new-tab page opened in that profile takes it over (told the state as it is then), and the
// next is made soon after, once the window is idle and the user is not typing, so that a second
// new tab finds one too. Private tabs never get one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "win/state/content_view.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// The current window's part of each pass of the tick: lets go of a spare that can no longer
// serve (its profile is gone, what its view was made with changed), and makes one when the
// window is idle.
void keep_spare_view(AppState& app);

// The current window's spare for a new-tab page of the profile, taken out of the window: its
// view's id is the one the window's tab list reserved for the tab (TabList::open_reserved).
// None when it has none that fits (a spare that went stale is let go here).
std::optional<content::ContentView> take_spare_view(AppState& app, std::string_view profile, bool incognito);

// The user is typing in the current window: no spare is made for a moment.
void hold_spare_view(AppState& app);

// Files a taken spare's view as the view of the tab opened with its id, tells its page the
// new-tab state as it is now and gives the tab what the page showed while it was no tab.
void adopt_spare_view(AppState& app, std::uint64_t tab, content::ContentView view);

// Lets go of the spares of every window made for the profile, or of every spare when none is
// named (the profile is going away, the program ends).
void drop_spare_views(AppState& app, std::optional<std::string_view> profile = std::nullopt);

// True when the view is a spare's (of any window), which is then let go: its page is gone.
bool drop_spare_view(AppState& app, std::uint64_t view);

// What a view made now is made with that no message can change later.
std::string spare_inputs(const AppState& app);

}  // namespace talvo_browser::win::app
