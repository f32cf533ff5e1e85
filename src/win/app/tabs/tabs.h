#pragma once
// Folder app/tabs/: the tabs of a window and what each keeps: content views, timers,
// thumbnails, the session and the crash recovery, history and bookmarks.
// Like the rest of app/, operations that features and commands call: below the command
// dispatcher and the wiring, it includes neither.
//
// Opening, activating, loading and closing the current window's tabs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "win/state/content_view.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// The new tab's id; none when the tab was dropped again because its view could not be made.
std::optional<std::uint64_t> open_tab(AppState& app, std::optional<std::string> address,
                                      std::optional<std::string> profile, bool incognito,
                                      std::optional<std::uint64_t> opener, bool activate);
void activate_tab(AppState& app, std::uint64_t tab);
void close_tab(AppState& app, std::uint64_t tab);
// Keyboard focus into the active page, or into the address bar on the new-tab page.
void focus_active_tab(AppState& app);
void focus_omnibox(AppState& app);
// A tab of that profile (absent: a private tab) made active or opened.
void open_tab_in_profile(AppState& app, std::optional<std::string> profile);
// An internal page ("downloads", "settings#privacy"), reusing a tab that shows it.
void open_address(AppState& app, std::string_view page);
// Loads the address in the active tab, or in a new tab when there is none.
void navigate_active_tab(AppState& app, std::string_view address);
// The profile of the current window's active tab; none for a private tab or without one.
std::optional<std::string> active_tab_profile(const AppState& app);
// The active tab's content web view, or null.
content::ContentView* active_view(AppState& app);

}  // namespace talvo_browser::win::app
