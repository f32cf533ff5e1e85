#pragma once
// Carrying out a shortcut action on the current window, wherever it was pressed: a key in any
// web view, the shell's shortcut command or a menu command of the window.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/tabs/tab_list.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// Most actions pressed in a small or peek window move to the most recently focused normal
// window first; these stay where they were pressed.
bool stays_in_small_window(std::uint8_t action);

void run_shortcut_action(AppState& app, std::uint8_t action, std::uint8_t number);

// The tabs nextTab, prevTab, tab<N> and lastTab walk through: with profileSpaces on, the
// active tab's profile alone (all private tabs as one); else every tab by profile order; in
// both cases only the current space of each profile.
std::vector<std::uint64_t> tab_order(const AppState& app);
// Ids of the tabs whose profile key is `key`, in tab-list order.
std::vector<std::uint64_t> collect_profile_tabs(const core::tabs::TabList& tabs, std::string_view key);
std::vector<std::uint64_t> keep_current_space(const std::vector<std::uint64_t>& ids, const AppState& app,
                                              const core::tabs::SpaceMap& current);

}  // namespace talvo_browser::win::app
