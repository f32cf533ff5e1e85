#pragma once
// Opening, activating, loading and closing the current window's tabs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "win/app/state.h"

namespace talvo_browser::win::app {

std::uint64_t open_tab(AppState& app, std::optional<std::string> address, std::optional<std::string> profile,
                       bool incognito, std::optional<std::uint64_t> opener, bool activate);
void activate_tab(AppState& app, std::uint64_t tab);
void open_address(AppState& app, std::string_view page);
void close_tab(AppState& app, std::uint64_t tab);
// A tab of that profile (absent: a private tab) made active or opened.
void open_tab_in_profile(AppState& app, std::optional<std::string> profile);
// Loads the address in the active tab, or in a new tab when there is none.
void navigate_active_tab(AppState& app, std::string_view address);

}  // namespace talvo_browser::win::app
