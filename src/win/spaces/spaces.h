#pragma once
// The commands that make, edit, remove and move between the spaces of a profile. The list
// itself and its rules are core::spaces'; these act on the windows and the shell.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "win/state/fwd.h"

namespace talvo_browser::win::spaces {

// Shows the space in the current window: its most recent tab, else a new tab put in it.
void go_to_space(app::AppState& app, std::string_view profile, std::uint32_t id);
// A new space of the profile (the active tab's, else the first), with the given tab moved
// into it or a new one opened there; the shell then opens its editor.
void new_space(app::AppState& app, std::optional<std::string> profile, std::optional<std::uint64_t> tab);
void edit_space(app::AppState& app, std::string_view profile, std::uint32_t id);
void update_space(app::AppState& app, std::string_view profile, std::uint32_t id, std::optional<std::string> name,
                  std::optional<std::string> color);
// Removes a space; its tabs in every window go back to the profile's default space.
void delete_space(app::AppState& app, std::string_view profile, std::uint32_t id);
void move_tab_to_space(app::AppState& app, std::uint64_t tab, std::uint32_t space);

}  // namespace talvo_browser::win::spaces
